#!/usr/bin/python3
"""The DriveMath benchmarks against the same computations in NumPy.

Runs bench_drivemath and the NumPy peer one after the other, round by round
(interleaved, so that both see the same load), and prints for each case the
median time of each side over the rounds and their ratio. Both sides run on
one thread. Uses Debian's NumPy (python3-numpy); CI never runs this.

    /usr/bin/python3 bench/compare_numpy.py [--build build/bench] [--rounds 9]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

# One thread for the BLAS under both sides, set before NumPy loads it.
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"

import numpy as np  # noqa: E402
from numpy.lib.stride_tricks import sliding_window_view  # noqa: E402

# (benchmark name, peer, target ratio)
FFT_SIZES = (1 << 20, 1310720, 1048573)
ARX_LENGTH, ARX_ORDER = 131072, 20


def fft_peer(n):
    """mean, window, rfft, abs: what the spectrum of mode 12 computes."""
    i = np.arange(n)
    x = np.sin(0.001 * i) + 0.1 * np.cos(0.37 * i)
    w = np.hanning(n)  # 0.5 - 0.5 cos(2 pi i / (n - 1)), the record window
    return lambda: np.abs(np.fft.rfft((x - x.mean()) * w))


def arx_peer(n, order):
    """The normal equations of an ARX fit of the given order, solved."""
    rng = np.random.default_rng(20)
    u = np.sin(0.37 * np.arange(n)) + rng.standard_normal(n)
    y = np.zeros(n)
    for k in range(2, n):
        y[k] = 1.2 * y[k - 1] - 0.5 * y[k - 2] + 0.3 * u[k]
    y += 0.01 * rng.standard_normal(n)
    na = nb = order
    g = max(na, nb - 1)

    def fit():
        past = sliding_window_view(y, na)[g - na:n - na][:, ::-1]  # y(k-1) .. y(k-na)
        inputs = sliding_window_view(u, nb)[g - nb + 1:n - nb + 1][:, ::-1]  # u(k) .. u(k-nb+1)
        phi = np.hstack([-past, inputs])
        return np.linalg.solve(phi.T @ phi, phi.T @ y[g:])
    return fit


CASES = [(f"FftWinOffset/{n}", fft_peer(n), 2.0 if n == 1048573 else 1.0) for n in FFT_SIZES]
CASES.append((f"ArxOrder20/{ARX_LENGTH}", arx_peer(ARX_LENGTH, ARX_ORDER), 1.0))


def time_peer(call, seconds):
    call()  # warm: plans, caches, pages
    times = []
    start = time.perf_counter()
    while time.perf_counter() - start < seconds or len(times) < 3:
        t = time.perf_counter()
        call()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def time_ours(binary, names, seconds):
    pattern = "^(" + "|".join(names) + ")$"
    result = subprocess.run(
        [binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={seconds}",
         "--benchmark_format=json"], check=True, capture_output=True, text=True)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {b["name"]: b["real_time"] * scale[b["time_unit"]]
            for b in json.loads(result.stdout)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--seconds", type=float, default=0.5)
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "bench_drivemath")
    names = [name for name, _, _ in CASES]
    ours = {name: [] for name in names}
    peers = {name: [] for name in names}
    for round_number in range(args.rounds):
        for name, value in time_ours(binary, names, args.seconds).items():
            ours[name].append(value)
        for name, peer, _ in CASES:
            peers[name].append(time_peer(peer, args.seconds))
        print(f"round {round_number + 1} of {args.rounds}", file=sys.stderr)
    print(f"{'case':<24} {'ours ms':>9} {'NumPy ms':>9} {'ratio':>7} {'target':>7}")
    failed = False
    for name, _, target in CASES:
        mine = statistics.median(ours[name]) * 1e3
        theirs = statistics.median(peers[name]) * 1e3
        ratio = mine / theirs
        failed |= ratio > target
        print(f"{name:<24} {mine:9.2f} {theirs:9.2f} {ratio:7.2f} {'<= ' + str(target):>7}")
    print(f"NumPy {np.__version__}, {args.rounds} interleaved rounds, medians")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
