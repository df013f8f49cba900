#!/usr/bin/python3
"""Opening a time-mode document against numpy.loadtxt (and pandas.read_csv where
it is installed) on the same rows, in interleaved rounds of one run.

Each open runs in a process of its own (bench_document_open), so that its peak
resident memory is the open's; the peers' times are taken inside their own
process around the parse alone. Memory is the growth of resident memory over
the raw points (16 bytes a point), at the peak and after the open.

The documents: every one of the 32 slots filled with a wave (10^5, 10^6 and
10^7 points; bound 1.5x at 10^7, time linear in the points), as a benchmark of
the table alone; one wave of 400,000 and of 1,310,720 points (the largest a
page shows), as a measurement of one signal leaves it; and the shape of the
program's own time_common.kvt (two waves, the second one point shorter, 30
empty slots) grown to 10^6 rows. The last three must peak at most 1.5x their
points plus FIXED_MIB. Targets: time <= numpy.loadtxt's on every document.
numpy.loadtxt reads no empty field: it is given the columns that hold the
waves, and on the grown fixture the rows where both waves have a point (all
but its last).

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

FULL_SIZES = (100_000, 1_000_000, 10_000_000)
ONE_WAVE_SIZES = (400_000, 1_310_720)
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "model", "document",
                       "tests", "data", "time_common.kvt")
FIXTURE_ROWS = 1_000_000
# The fixture's sampling period, s.
FIXTURE_PERIOD = 0.0002
SLOT_FIELDS = 64
POINT_BYTES = 16
# What an open holds besides the points, whatever their number (its read blocks, the stream).
FIXED_MIB = 4
# A point at 10^7 may take this much longer than one at 10^6 for the open to count as linear.
LINEAR_BOUND = 1.25

PEER = r"""
import sys, time
path, skip, rows, columns, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
if kind == "numpy":
    import numpy
    start = time.perf_counter()
    numpy.loadtxt(path, delimiter=",", skiprows=skip, max_rows=rows, usecols=range(columns), encoding="latin-1")
else:
    import pandas
    start = time.perf_counter()
    pandas.read_csv(path, header=None, skiprows=skip, nrows=rows, usecols=range(columns), engine="c",
                    encoding="latin-1")
print(time.perf_counter() - start)
"""


class Document:
    def __init__(self, label, path, points, columns, peer_rows_short=0, bounded=False):
        self.label = label
        self.path = path
        self.points = points
        self.columns = columns  # the leading columns that hold waves
        self.peer_rows_short = peer_rows_short  # rows at the table's end the peers cannot read
        self.bounded = bounded  # peak and after held to 1.5x the points plus FIXED_MIB
        self.skip = self.rows = 0

    def count_rows(self):
        self.skip, self.rows = table_rows(self.path)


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


def number(value):
    """A value as the table writer gives it ("%.12e" with a three-digit exponent)."""
    mantissa, exponent = f"{value:.12e}".split("e")
    return f"{mantissa}e{exponent[0]}{int(exponent[1:]):03d}"


def grow_fixture(path, rows):
    """time_common.kvt with its table grown to `rows` rows in the same shape; its points."""
    with open(FIXTURE, "rb") as f:
        text = f.read()
    head, rest = text.split(b"[PlotStart]\r\n", 1)
    _, tail = rest.split(b"[PlotEnd]\r\n", 1)
    # The sampling time names the number of points.
    tail = tail.replace(b"<TimeData>\r\n3,2,-4\r\n", f"<TimeData>\r\n{rows},2,-4\r\n".encode())
    empty = "," * (SLOT_FIELDS - 4)
    with open(path, "wb") as out:
        out.write(head + b"[PlotStart]\r\n")
        lines = []
        for i in range(rows):
            x = number(FIXTURE_PERIOD * i)
            first = number(1.0 + (i % 977) * 0.01)
            if i + 1 < rows:
                lines.append(f"{x},{first},{x},{number(0.125 - (i % 613) * 0.003)}{empty}\r\n")
            else:
                lines.append(f"{x},{first},,{empty}\r\n")
            if len(lines) == 65536:
                out.write("".join(lines).encode())
                lines.clear()
        out.write("".join(lines).encode())
        out.write(b"[PlotEnd]\r\n" + tail)
    return 2 * rows - 1


def has_pandas():
    return subprocess.run(["/usr/bin/python3", "-c", "import pandas"], capture_output=True).returncode == 0


def make_documents(binary, work, env):
    documents = []
    for points in FULL_SIZES:
        documents.append(Document(f"10^{len(str(points)) - 1}", os.path.join(work, f"time-{points}.kvt"),
                                  points, SLOT_FIELDS))
        subprocess.run([binary, "write", str(points), documents[-1].path], check=True, env=env)
    for points in ONE_WAVE_SIZES:
        documents.append(Document(f"1 wave {points}", os.path.join(work, f"wave-{points}.kvt"), points, 2,
                                  bounded=True))
        subprocess.run([binary, "write", str(points), documents[-1].path, "1"], check=True, env=env)
    grown = os.path.join(work, "time_common-grown.kvt")
    documents.append(Document("time_common 10^6", grown, grow_fixture(grown, FIXTURE_ROWS), 4,
                              peer_rows_short=1, bounded=True))
    for document in documents:
        document.count_rows()
    return documents


def measure(build, rounds):
    """[(document, {"ours": [...], "numpy": [...], "pandas": [...]})], each run a dict or seconds."""
    binary = os.path.join(build, "bench", "bench_document_open")
    kinds = ["ours", "numpy"] + (["pandas"] if has_pandas() else [])
    with tempfile.TemporaryDirectory(prefix="document-open-") as work:
        env = dict(os.environ, AXIOTUNE_DATA_HOME=os.path.join(work, "data"))
        documents = make_documents(binary, work, env)
        figures = [(document, {kind: [] for kind in kinds}) for document in documents]
        for _ in range(rounds):
            runs = [(i, kind) for i in range(len(figures)) for kind in kinds]
            random.shuffle(runs)
            for i, kind in runs:
                document, runs_of = figures[i]
                if kind == "ours":
                    out = subprocess.run([binary, "open", document.path], check=True, env=env,
                                         capture_output=True, text=True).stdout
                    runs_of[kind].append(json.loads(out))
                else:
                    out = subprocess.run(["/usr/bin/python3", "-c", PEER, document.path, str(document.skip),
                                          str(document.rows - document.peer_rows_short),
                                          str(document.columns), kind],
                                         check=True, capture_output=True, text=True).stdout
                    runs_of[kind].append(float(out))
    return figures


def rows_of(figures):
    """(figure, value, note, ratio, target) rows: a ratio at or above its target meets it."""
    rows = []
    per_point = {}
    for document, runs in figures:
        ours = runs["ours"]
        raw = document.points * POINT_BYTES
        seconds = statistics.median(r["seconds"] for r in ours)
        peak = statistics.median(r["peak_growth"] for r in ours)
        after = statistics.median(r["rss_growth"] for r in ours)
        numpy_s = statistics.median(runs["numpy"])
        label = document.label
        rows.append((f"open {label} time, s", seconds, f"numpy {numpy_s:.2f}", numpy_s / seconds, 1.0))
        if "pandas" in runs:
            pandas_s = statistics.median(runs["pandas"])
            rows.append((f"open {label} vs pandas, s", seconds, f"pandas {pandas_s:.2f}",
                         pandas_s / seconds, 0.0))
        if document.bounded:
            # The points, half again, and the open's fixed few MiB.
            allowed = 1.5 * raw + FIXED_MIB * 2**20
            rows.append((f"open {label} peak, x raw", peak / raw, f"{raw / 2**20:.0f} MiB", allowed / peak, 1.0))
            rows.append((f"open {label} after, x raw", after / raw, "", allowed / after, 1.0))
        else:
            # The bound is the largest full document's; the smaller ones show how
            # the open's fixed memory (some MiB) weighs against fewer points.
            bound = 1.0 if document.points == FULL_SIZES[-1] else 0.0
            rows.append((f"open {label} peak, x raw", peak / raw, f"{raw / 2**20:.0f} MiB", 1.5 * raw / peak, bound))
            rows.append((f"open {label} after, x raw", after / raw, "", 1.5 * raw / after, bound))
            per_point[document.points] = seconds / document.points
    # Linear growth: the time a point at the largest full size against the middle one.
    growth = per_point[FULL_SIZES[-1]] / per_point[FULL_SIZES[-2]]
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
        print(f"{name:<36} {value:10.2f} {note:>14} {ratio:7.2f} {'>= ' + str(target):>8}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
