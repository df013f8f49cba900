#!/usr/bin/env python3
"""Floods the modal-data service's broker and the simulated NC's two servers
with hostile clients and shows that well-formed clients are still served
within a second, with each server's resident memory bounded during the
attack and given back after it.

    tests/flood/broker_flood.py [--service build/ci/dist/gstatesvc] [--ncsim build/ci/dist/ncsim]
                                [--only broker|ncsim]

Attacks, on each server: idle connections above its connection cap; slow
loris (a request dripped a byte at a time); random bytes; headers that
announce huge lengths; partial messages of the largest size from 1,024
connections. Each attack opens its connections and holds them while a
fresh well-formed client calls a few times; the slowest answer (connect
included) and the resident set before, during and after are printed. Exits 1
when any answer takes a second or more or fails, or memory grows past the
bound or stays. Every server runs under its own names and folders, removed
afterwards. Not part of the test suite: it takes about two minutes.
"""
import argparse
import os
import random
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

ANSWER_LIMIT_S = 1.0
RSS_GROWTH_LIMIT_KIB = 64 * 1024     # what an attack may add while it lasts
RSS_KEPT_LIMIT_KIB = 16 * 1024       # what may stay once the attackers are gone
PROBES = 5
PARTIAL_CONNECTIONS = 1024
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import ncsim_flood  # noqa: E402  the simulated NC's launcher and its well-formed calls


# ---- the broker's wire ------------------------------------------------------

GIOP_HEADER = b"GIOP\x01\x00\x01\x00"
GIOP_LARGEST = 2 * 1024 * 1024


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
    return GIOP_HEADER + struct.pack("<I", len(body)) + bytes(body)


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed by the server")
        data += chunk
    return data


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Broker:
    """gstatesvc on a free loopback port, under its own name prefix and data folder."""

    name = "broker"

    def __init__(self, program):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.data_home = tempfile.mkdtemp(prefix="gstatesvc-flood-")
        self.prefix = f"flood{os.getpid()}."
        env = dict(os.environ, AXIOTUNE_DATA_HOME=self.data_home, AXIOTUNE_NAME_PREFIX=self.prefix)
        self.process = subprocess.Popen([program, "-P", str(self.port), "-A", "127.0.0.1"], env=env)
        self.request_id = 100
        end = time.monotonic() + 20
        while self.call() is None:
            if time.monotonic() > end or self.process.poll() is not None:
                raise RuntimeError(f"the service did not start (exit code {self.process.poll()})")
            time.sleep(0.05)

    def pid(self):
        return self.process.pid

    def call(self):
        """Seconds for one well-formed call on a new connection, or None on failure."""
        self.request_id += 1
        start = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=5) as s:
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                s.sendall(giop_request(self.request_id))
                header = recv_exact(s, 12)
                body = recv_exact(s, struct.unpack("<I", header[8:12])[0])
                if header[:4] != b"GIOP" or header[7] != 1 or struct.unpack("<I", body[4:8])[0] != self.request_id:
                    return None
        except OSError:
            return None
        return time.monotonic() - start

    def connect(self, source=1):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5, source_address=(f"127.0.0.{source}", 0))
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return s

    def request(self):
        return giop_request(7)

    def huge_header(self):
        return GIOP_HEADER + struct.pack("<I", 0xFFFFFFF0)

    def largest_partial(self):
        return GIOP_HEADER + struct.pack("<I", GIOP_LARGEST) + bytes(GIOP_LARGEST - 64)

    def stop(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        shutil.rmtree(self.data_home, ignore_errors=True)
        for f in os.listdir("/dev/shm"):
            if f.startswith(self.prefix) or f.startswith(self.prefix.replace(".", "%2E")):
                try:
                    os.unlink(os.path.join("/dev/shm", f))
                except OSError:
                    pass


class NcsimServer:
    """One of ncsim's servers: the local socket or the TCP data port."""

    def __init__(self, nc, tcp):
        self.nc = nc
        self.tcp = tcp
        self.name = "ncsim TCP" if tcp else "ncsim local"

    def pid(self):
        return self.nc.process.pid

    def call(self):
        start = time.monotonic()
        try:
            if self.tcp:
                with self.nc.tcp() as s:
                    s.sendall(ncsim_flood.tcp_read_item())
                    ncsim_flood.receive_frame(s, ANSWER_LIMIT_S * 5)
            else:
                self.nc.ask(ncsim_flood.frame(ncsim_flood.STATUS, ncsim_flood.i32(1)), ANSWER_LIMIT_S * 5)
        except (OSError, ConnectionError):
            return None
        return time.monotonic() - start

    def connect(self, source=1):
        if self.tcp:
            return socket.create_connection((f"127.0.0.{source}", self.nc.port + 2), timeout=5)
        return self.nc.local()

    def request(self):
        if self.tcp:
            return ncsim_flood.tcp_read_item()
        return ncsim_flood.frame(ncsim_flood.STATUS, ncsim_flood.i32(1))

    def huge_header(self):
        return struct.pack("<H", 0xFFFF) + bytes(6)

    def largest_partial(self):
        # The largest frame each accepts: 32 KiB on the local socket, a 2 KiB request over TCP.
        largest = 2048 if self.tcp else 32768
        return struct.pack("<H", largest - 2) + bytes(largest - 64)


# ---- attacks: each opens and holds its connections (in an ncsim_flood.Attack)

def send_quietly(s, data):
    try:
        s.sendall(data)
    except OSError:
        pass   # closed by the server: that is the server defending itself


def idle(count, sources=1):
    def attack(server, hold):
        for i in range(count):
            try:
                hold.hold(server.connect(1 + i % sources))
            except OSError:
                break
    return attack


def slow_loris(count):
    def attack(server, hold):
        socks = [server.connect() for _ in range(count)]
        for s in socks:
            hold.hold(s)
        request = server.request()

        def drip():
            for i in range(len(request) - 1):
                for s in socks:
                    send_quietly(s, request[i:i + 1])
                if hold.stop.wait(0.1):
                    return
        hold.spawn(drip)
    return attack


def random_bytes(count, size=4096):
    def attack(server, hold):
        rng = random.Random(43)
        for _ in range(count):
            s = server.connect()
            hold.hold(s)
            send_quietly(s, bytes(rng.getrandbits(8) for _ in range(size)))
    return attack


def huge_lengths(count):
    def attack(server, hold):
        for _ in range(count):
            s = server.connect()
            hold.hold(s)
            send_quietly(s, server.huge_header())
    return attack


def largest_partials(count):
    def attack(server, hold):
        partial = server.largest_partial()
        for _ in range(count):
            try:
                s = server.connect()
            except OSError:
                break
            hold.hold(s)
            s.settimeout(5)
            send_quietly(s, partial)
    return attack


def attacks(server):
    listed = [("idle above the per-address cap", idle(200))]
    if server.name == "broker":
        listed.append(("idle above the cap, from 9 addresses", idle(1100, 9)))
    listed += [
        ("slow loris, 60 connections", slow_loris(60)),
        ("random bytes, 100 connections", random_bytes(100)),
        ("huge lengths, 100 connections", huge_lengths(100)),
        (f"largest partials, {PARTIAL_CONNECTIONS} connections", largest_partials(PARTIAL_CONNECTIONS)),
    ]
    return listed


def probe(server):
    print(f"{server.name}: pid {server.pid()}, resident {resident_kib(server.pid())} KiB at start")
    print(f"  {'attack':<42} {'took s':>7} {'slowest':>9} {'before':>9} {'during':>9} {'after':>9}  result")
    ok = True
    for name, attack in attacks(server):
        before = resident_kib(server.pid())
        hold = ncsim_flood.Attack()
        start = time.monotonic()
        failed = False
        try:
            attack(server, hold)
        except OSError as e:
            failed = True
            name += f" ({e})"
        took = time.monotonic() - start
        time.sleep(0.3)   # let the server take in what they sent
        slowest = 0.0
        for _ in range(PROBES):
            answer = server.call()
            if answer is None:
                failed = True
            else:
                slowest = max(slowest, answer)
            time.sleep(0.1)
        during = resident_kib(server.pid())
        hold.end()
        time.sleep(1.0)   # closed connections swept, memory handed back
        after = resident_kib(server.pid())
        good = (not failed and slowest < ANSWER_LIMIT_S and during - before <= RSS_GROWTH_LIMIT_KIB
                and after - before <= RSS_KEPT_LIMIT_KIB)
        ok = ok and good
        answer = "failed" if failed else f"{slowest * 1000:.1f} ms"
        print(f"  {name:<42} {took:7.1f} {answer:>9} {before:>9} {during:>9} {after:>9}  {'ok' if good else 'FAILED'}")
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", default=os.path.join(ROOT, "build", "ci", "dist", "gstatesvc"))
    parser.add_argument("--ncsim", default=os.path.join(ROOT, "build", "ci", "dist", "ncsim"))
    parser.add_argument("--only", choices=("broker", "ncsim"))
    args = parser.parse_args()
    # The attackers need descriptors of their own.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    print(f"resident sets in KiB; bounds: +{RSS_GROWTH_LIMIT_KIB} during an attack, +{RSS_KEPT_LIMIT_KIB} after it")
    ok = True
    if args.only in (None, "broker"):
        broker = Broker(args.service)
        try:
            ok = probe(broker) and ok
        finally:
            broker.stop()
    if args.only in (None, "ncsim"):
        with tempfile.TemporaryDirectory() as folder:
            nc = ncsim_flood.Ncsim(os.path.abspath(args.ncsim), folder)
            try:
                for tcp in (False, True):
                    ok = probe(NcsimServer(nc, tcp)) and ok
            finally:
                nc.stop()
    print("every well-formed client served within a second, memory bounded" if ok else
          "NOT every client was served in time, or memory was not bounded")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
