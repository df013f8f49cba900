#!/usr/bin/python3
"""Opening a time-mode document against numpy.loadtxt (and pandas.read_csv where
it is installed) on the same rows, in interleaved rounds of one run.

Each open runs in a process of its own (bench_document_open), so that its peak
resident memory is the open's; the peers' times are taken inside their own
process around the parse alone. Memory is the growth of resident memory over
the raw points (16 bytes a point), at the peak and after the open; its bound
(1.5x) is judged on the largest document. Targets: time <= numpy.loadtxt's at
every size, and a point at 10^7 no slower than LINEAR_BOUND times one at 10^6.

    /usr/bin/python3 bench/document_open.py [--build build/bench] [--rounds 5]
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

SIZES = (100_000, 1_000_000, 10_000_000)
POINT_BYTES = 16
# A point at 10^7 may take this much longer than one at 10^6 for the open to count as linear.
LINEAR_BOUND = 1.25

PEER = r"""
import sys, time
path, skip, rows, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
if kind == "numpy":
    import numpy
    start = time.perf_counter()
    numpy.loadtxt(path, delimiter=",", skiprows=skip, max_rows=rows, encoding="latin-1")
else:
    import pandas
    start = time.perf_counter()
    pandas.read_csv(path, header=None, skiprows=skip, nrows=rows, engine="c", encoding="latin-1")
print(time.perf_counter() - start)
"""


def table_rows(path):
    """(lines before the table, rows of the table) of a document file."""
    skip = rows = 0
    with open(path, "rb") as f:
        for line in f:
            if line.startswith(b"[PlotStart]"):
                skip += 1
                break
            skip += 1
        for line in f:
            if line.startswith(b"[PlotEnd]"):
                break
            rows += 1
    return skip, rows


def has_pandas():
    return subprocess.run(["/usr/bin/python3", "-c", "import pandas"], capture_output=True).returncode == 0


def measure(build, rounds):
    """{points: {"ours": [...], "numpy": [...], "pandas": [...]}}, each run a dict or seconds."""
    binary = os.path.join(build, "bench", "bench_document_open")
    kinds = ["ours", "numpy"] + (["pandas"] if has_pandas() else [])
    figures = {}
    with tempfile.TemporaryDirectory(prefix="document-open-") as work:
        env = dict(os.environ, AXIOTUNE_DATA_HOME=os.path.join(work, "data"))
        documents = {}
        for points in SIZES:
            path = os.path.join(work, f"time-{points}.kvt")
            subprocess.run([binary, "write", str(points), path], check=True, env=env)
            documents[points] = (path, *table_rows(path))
            figures[points] = {kind: [] for kind in kinds}
        for _ in range(rounds):
            runs = [(points, kind) for points in SIZES for kind in kinds]
            random.shuffle(runs)
            for points, kind in runs:
                path, skip, rows = documents[points]
                if kind == "ours":
                    out = subprocess.run([binary, "open", path], check=True, env=env,
                                         capture_output=True, text=True).stdout
                    figures[points][kind].append(json.loads(out))
                else:
                    out = subprocess.run(["/usr/bin/python3", "-c", PEER, path, str(skip), str(rows), kind],
                                         check=True, capture_output=True, text=True).stdout
                    figures[points][kind].append(float(out))
    return figures


def rows_of(figures):
    """(figure, value, note, ratio, target) rows: a ratio at or above its target meets it."""
    rows = []
    for points, runs in figures.items():
        ours = runs["ours"]
        raw = points * POINT_BYTES
        seconds = statistics.median(r["seconds"] for r in ours)
        peak = statistics.median(r["peak_growth"] for r in ours) / raw
        after = statistics.median(r["rss_growth"] for r in ours) / raw
        numpy_s = statistics.median(runs["numpy"])
        label = f"10^{len(str(points)) - 1}"
        rows.append((f"open {label} time, s", seconds, f"numpy {numpy_s:.2f}", numpy_s / seconds, 1.0))
        if "pandas" in runs:
            pandas_s = statistics.median(runs["pandas"])
            rows.append((f"open {label} vs pandas, s", seconds, f"pandas {pandas_s:.2f}",
                         pandas_s / seconds, 0.0))
        # The bound is the largest document's; the smaller ones show how the
        # open's fixed memory (some MiB) weighs against fewer points.
        bound = 1.0 if points == SIZES[-1] else 0.0
        rows.append((f"open {label} peak, x raw", peak, f"{raw / 2**20:.0f} MiB", 1.5 / peak, bound))
        rows.append((f"open {label} after, x raw", after, "", 1.5 / after, bound))
    # Linear growth: the time a point at the largest size against the middle one.
    per_point = {points: statistics.median(r["seconds"] for r in runs["ours"]) / points
                 for points, runs in figures.items()}
    largest, middle = SIZES[-1], SIZES[-2]
    growth = per_point[largest] / per_point[middle]
    rows.append(("open time a point, 10^7 / 10^6", growth, "", LINEAR_BOUND / growth, 1.0))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    print(f"load average at the start: {os.getloadavg()[0]:.1f}")
    rows = rows_of(measure(args.build, args.rounds))
    print(f"load average at the end: {os.getloadavg()[0]:.1f}")
    failed = False
    for name, value, note, ratio, target in rows:
        failed |= ratio < target
        print(f"{name:<32} {value:10.2f} {note:>14} {ratio:7.2f} {'>= ' + str(target):>8}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
