#!/usr/bin/python3
"""The benchmarks whose targets are a rate or a bound measured in the same run.

    time-mode drawing of 10^6, 10^7 points  >= 0.8 of reading the same points, in the
                                        best and the median round
    document plot table, 130 MB         write >= 250 MB/s, read >= 350 MB/s
                                        (to_chars / from_chars loops beside them);
                                        read time <= 1.0x the from_chars loop's on the
                                        same rows
    frequency-response engine           one computation <= 12 ms on one core,
                                        no library load in it
    ZpkLink uncached item reads         >= 10,000 reads/s on one connection, and >= 0.95 of
                                        plain blocking-socket round trips of the same
                                        request taken in turns with them
    start-up to the main window         <= 1.3x a bare Qt main window (both offscreen,
                                        new processes, ended at their first paint)
    broker, 3 workers                   server CPU per request <= omniORB's at 1, 8 and
                                        64 connections; requests/s >= omniORB's at 1 and 8
    broker, a worker per core           requests/s >= omniORB's at 64 connections
    opening a time document, 10^5,      time <= numpy.loadtxt on the same rows (pandas.read_csv
      10^6 and 10^7 points              stated where installed); resident memory <= 1.5x the
      in all 32 slots                   raw points at the peak and after (10^7); time linear
                                        in the points (bench/document_open.py)
    opening a time document of one      time <= numpy.loadtxt on the same rows; resident memory
      wave (400,000 and 1,310,720       <= 1.5x the raw points plus 4 MiB at the peak and
      points) and time_common.kvt's     after
      shape grown to 10^6 rows

Each benchmark binary runs its cases in random interleaved repetitions and
reports medians; this script reads them and prints each figure against its
target. CI never runs it.

    /usr/bin/python3 bench/targets.py [--build build/bench] [--repetitions 9]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

import document_open


def medians(binary, pattern, repetitions, seconds, core=None):
    # core: the one processor the benchmark may run on.
    pin = (lambda: os.sched_setaffinity(0, {core})) if core is not None else None
    result = subprocess.run(
        [binary, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={seconds}",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True, preexec_fn=pin)
    return {b["run_name"]: b for b in json.loads(result.stdout)["benchmarks"]
            if b.get("aggregate_name") == "median"}


def rounds(binary, pattern, repetitions, seconds, counter):
    """{run name: [counter of each interleaved repetition]}, for a best and a median."""
    result = subprocess.run(
        [binary, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={seconds}",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True)
    figures = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration":
            figures.setdefault(b["run_name"], []).append(b[counter])
    return figures


def broker_rounds(binary, round_ms, rounds, workers):
    """{(server, connections): (requests/s, CPU us per request)} from the broker benchmark."""
    result = subprocess.run([binary, str(round_ms), str(rounds), str(workers)],
                            check=True, capture_output=True, text=True)
    figures = {}
    for line in result.stdout.splitlines():
        words = line.split()
        if len(words) >= 9 and words[0] in ("ours", "omniORB"):
            figures[(words[0], int(words[1]))] = (float(words[2]), float(words[7]))
    return figures


def broker_rows(build, round_ms, rounds):
    """The broker against omniORB, both in one run of interleaved rounds (medians)."""
    binary = os.path.join(build, "gstatesvc", "bench", "gstatesvc_giop_bench")
    rows = []
    three = broker_rounds(binary, round_ms, rounds, 3)
    for connections in (1, 8, 64):
        ours_rate, ours_cpu = three[("ours", connections)]
        omni_rate, omni_cpu = three[("omniORB", connections)]
        rows.append((f"broker CPU us/request, {connections} conn", ours_cpu, f"omniORB {omni_cpu:.1f}",
                     omni_cpu / ours_cpu if ours_cpu > 0 else 0.0, 1.0))
        if connections < 64:
            rows.append((f"broker requests/s, {connections} conn", ours_rate, f"omniORB {omni_rate:.0f}",
                         ours_rate / omni_rate, 1.0))
    cores = os.cpu_count() or 1
    wide = broker_rounds(binary, round_ms, rounds, cores)
    ours_rate, _ = wide[("ours", 64)]
    omni_rate, _ = wide[("omniORB", 64)]
    rows.append((f"broker requests/s, 64 conn, -t {cores}", ours_rate, f"omniORB {omni_rate:.0f}",
                 ours_rate / omni_rate, 1.0))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--seconds", type=float, default=0.5)
    parser.add_argument("--broker-round-ms", type=int, default=1000)
    args = parser.parse_args()
    rows = []

    graph = rounds(os.path.join(args.build, "bench", "bench_graph"),
                   "^(PointRead|TimeRegion)/(1000000|10000000)$", args.repetitions, args.seconds,
                   "items_per_second")
    for points, label in (("1000000", "10^6"), ("10000000", "10^7")):
        # The best round of each beside the best of the other, and the medians.
        for kind, pick in (("best", max), ("median", statistics.median)):
            drawn = pick(graph[f"TimeRegion/{points}"])
            bound = pick(graph[f"PointRead/{points}"])
            rows.append((f"time-mode {label} {kind}, M points/s", drawn / 1e6,
                         f"bound {bound / 1e6:.0f}", drawn / bound, 0.8))

    document = medians(os.path.join(args.build, "bench", "bench_document"),
                       "^(DocumentTable|ToCharsLoop|FromCharsLoop)", args.repetitions, args.seconds)
    for name, peer, target in (("Write", "ToCharsLoop", 250.0), ("Read", "FromCharsLoop", 350.0)):
        rate = document[f"DocumentTable{name}/real_time"]["bytes_per_second"] / 1e6
        loop = document[f"{peer}/real_time"]["bytes_per_second"] / 1e6
        rows.append((f".kvt table {name.lower()}, MB/s", rate, f"loop {loop:.0f}", rate / target, 1.0))
    read_ms = document["DocumentTableRead/real_time"]["real_time"]
    loop_ms = document["FromCharsLoop/real_time"]["real_time"]
    rows.append((".kvt table read, x the loop", read_ms / loop_ms, f"loop {loop_ms:.0f} ms",
                 loop_ms / read_ms, 1.0))

    core = max(os.sched_getaffinity(0))
    engine = medians(os.path.join(args.build, "bench", "bench_freqrsps"),
                     "WholeMeasurementComputation", args.repetitions, args.seconds, core)
    run = next(iter(engine.values()))
    wall_ms = run["real_time"] if run.get("time_unit") == "ms" else run["real_time"] / 1e6
    rows.append(("engine, ms on one core", wall_ms,
                 f"{run['loads']:.0f} loads {run['threads']:.0f} thr", 12.0 / wall_ms, 1.0))

    zpk = medians(os.path.join(args.build, "zpklink", "bench", "zpklink_bench"),
                  "^ItemReads", args.repetitions, max(args.seconds, 1.0))
    alone = next(b for name, b in zpk.items() if name.startswith("ItemReads/"))
    beside = next(b for name, b in zpk.items() if name.startswith("ItemReadsBesideRaw/"))
    reads = alone["reads/s"]
    rows.append(("ZpkLink uncached reads/s", reads, "", reads / 10000.0, 1.0))
    rows.append(("ZpkLink reads of raw trips", beside["of raw"], f"raw {beside['raw/s']:.0f}/s",
                 beside["of raw"] / 0.95, 1.0))

    startup = medians(os.path.join(args.build, "bench", "bench_startup"),
                      "^(BareQtWindow|AxiotuneWindow)", args.repetitions, args.seconds)
    ours = next(b for name, b in startup.items() if name.startswith("AxiotuneWindow"))["real_time"]
    bare = next(b for name, b in startup.items() if name.startswith("BareQtWindow"))["real_time"]
    rows.append(("start-up, ms", ours, f"bare Qt {bare:.0f}", 1.3 * bare / ours, 1.0))

    rows.extend(broker_rows(args.build, args.broker_round_ms, max(3, args.repetitions)))

    # Each open is a process of its own and the largest takes seconds: fewer rounds.
    rows.extend(document_open.rows_of(document_open.measure(args.build, max(3, args.repetitions // 2))))

    print(f"{'figure':<36} {'value':>10} {'':>12} {'ratio':>7} {'target':>8}")
    failed = False
    for name, value, note, ratio, target in rows:
        failed |= ratio < target
        print(f"{name:<36} {value:10.1f} {note:>12} {ratio:7.2f} {'>= ' + str(target):>8}")
    print(f"{args.repetitions} interleaved repetitions, medians (ratio: of the bound or the target)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
