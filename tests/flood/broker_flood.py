#!/usr/bin/env python3
"""Floods the modal-data service's broker with hostile clients and shows that
well-formed clients are still served within a second, with the service's
resident memory bounded.

    tests/flood/broker_flood.py [path/to/gstatesvc]   (default: build/ci/dist/gstatesvc)

Each attack opens its connections and holds them while a fresh well-formed
client sends modalGetConfig a few times; the slowest answer (connect
included) and the service's resident set are printed. Exits 1 when any
answer takes a second or more, fails, or the resident set grows by more than
the bound. The service runs under its own name prefix and data folder, which
are removed afterwards.
"""
import os
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

ANSWER_LIMIT_S = 1.0
RSS_GROWTH_LIMIT_KIB = 64 * 1024
PROBES = 5
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def giop_request(request_id):
    """modalGetConfig(5, 0, 3) for the servant in slot 1, little-endian GIOP 1.0."""
    body = bytearray()

    def align(n):
        while (12 + len(body)) % n:
            body.append(0)

    def ulong(v):
        align(4)
        body.extend(struct.pack("<I", v))

    ulong(0)                                  # service contexts
    ulong(request_id)
    body.append(1)                            # response expected
    ulong(4)
    body.extend(struct.pack("<I", 1))         # object key: slot 1
    op = b"modalGetConfig\0"
    ulong(len(op))
    body.extend(op)
    ulong(0)                                  # principal
    ulong(5)
    ulong(0)
    align(2)
    body.extend(struct.pack("<h", 3))
    return b"GIOP\x01\x00\x01\x00" + struct.pack("<I", len(body)) + bytes(body)


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed by the service")
        data += chunk
    return data


def probe(port, request_id):
    """Seconds for one well-formed call on a new connection, or None on failure."""
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            s.sendall(giop_request(request_id))
            header = recv_exact(s, 12)
            size = struct.unpack("<I", header[8:12])[0]
            body = recv_exact(s, size)
            if header[:4] != b"GIOP" or header[7] != 1 or struct.unpack("<I", body[4:8])[0] != request_id:
                return None
    except OSError:
        return None
    return time.monotonic() - start


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def connect_many(port, count, first_bytes=b"", sources=1):
    """count connections, spread over the loopback addresses 127.0.0.1 to 127.0.0.<sources>."""
    socks = []
    for i in range(count):
        source = (f"127.0.0.{1 + i % sources}", 0)
        s = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=source)
        if first_bytes:
            s.sendall(first_bytes)
        socks.append(s)
    return socks


HEADER = b"GIOP\x01\x00\x01\x00"
ATTACKS = [
    # name, connections, bytes each sends and then holds, loopback addresses
    ("140 idle connections (above the per-peer cap)", 140, b"", 1),
    ("1100 idle connections from 9 addresses (above the cap)", 1100, b"", 9),
    ("3 partial headers", 3, b"GIOP\x01\x00", 1),
    ("100 partial bodies", 100, HEADER + struct.pack("<I", 64) + b"\0" * 8, 1),
    ("40 headers announcing 2 MiB, 64 KiB sent", 40, HEADER + struct.pack("<I", 2 * 1024 * 1024) + b"\0" * 65536, 1),
]


def wait_listening(port, proc, limit_s=20):
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        if proc.poll() is not None:
            return False
        if probe(port, 1) is not None:
            return True
        time.sleep(0.05)
    return False


def main():
    # The attackers need descriptors of their own.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "ci", "dist", "gstatesvc")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    data_home = tempfile.mkdtemp(prefix="gstatesvc-flood-")
    prefix = f"flood{os.getpid()}."
    env = dict(os.environ, AXIOTUNE_DATA_HOME=data_home, AXIOTUNE_NAME_PREFIX=prefix)
    proc = subprocess.Popen([program, "-P", str(port), "-A", "127.0.0.1"], env=env)
    ok = True
    try:
        if not wait_listening(port, proc):
            print(f"the service did not start (exit code {proc.poll()})")
            return 1
        base = resident_kib(proc.pid)
        print(f"service pid {proc.pid}, port {port}, resident {base} KiB at start")
        print(f"{'attack':<56} {'slowest answer':>15} {'resident KiB':>13}  result")
        request_id = 100
        peak = base
        for name, count, first, sources in [("none", 0, b"", 1)] + ATTACKS:
            attackers = connect_many(port, count, first, sources)
            time.sleep(0.2)   # let the service take in what they sent
            slowest = 0.0
            failed = False
            for _ in range(PROBES):
                request_id += 1
                took = probe(port, request_id)
                if took is None:
                    failed = True
                else:
                    slowest = max(slowest, took)
            rss = resident_kib(proc.pid)
            peak = max(peak, rss)
            good = not failed and slowest < ANSWER_LIMIT_S and rss - base <= RSS_GROWTH_LIMIT_KIB
            ok = ok and good
            answer = "failed" if failed else f"{slowest * 1000:.1f} ms"
            print(f"{name:<56} {answer:>15} {rss:>13}  {'ok' if good else 'FAILED'}")
            for a in attackers:
                a.close()
        print(f"resident set: {base} KiB at start, {peak} KiB at the most (bound: +{RSS_GROWTH_LIMIT_KIB} KiB)")
        print("every well-formed client served within a second" if ok else "NOT every client was served in time")
        return 0 if ok else 1
    finally:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        shutil.rmtree(data_home, ignore_errors=True)
        for f in os.listdir("/dev/shm"):
            if f.startswith(prefix) or f.startswith(prefix.replace(".", "%2E")):
                try:
                    os.unlink(os.path.join("/dev/shm", f))
                except OSError:
                    pass


if __name__ == "__main__":
    sys.exit(main())
