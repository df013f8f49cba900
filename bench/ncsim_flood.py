#!/usr/bin/python3
"""Floods a running ncsim the way hostile or broken clients would and shows
that well-formed clients are still served within a second, that ncsim's
memory stays bounded, and that it stops promptly when told to.

    python3 bench/ncsim_flood.py build/ci/dist/ncsim

It starts its own ncsim (TCP controller, clients drive time) on a private
socket and loopback port, runs each attack in turn while a well-formed client
asks ncsim's status (and, for the TCP attacks, reads an item over TCP) every
100 ms, and prints one line per attack. Exit code 0 when every attack passes.
Not part of the ctest suite: it takes about a minute.
"""
import os
import resource
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

PROMPT = 1.0           # seconds a well-formed request may take under attack
RSS_GROWTH_MB = 64     # what an attack may add to ncsim's resident memory
PROBES = 10

# The local wire: u16 length of what follows, u16 command, 28 zero bytes, fields.
GET_DATA, OPEN_DIR, OPEN_FILE, CREATE_FILE, WRITE_FILE, CLOSE_FILE = 1, 3, 6, 8, 9, 10
EMERGENCY_AFTER_START, RESET_AFTER_START, ADVANCE, RUN_UNTIL_IDLE, STATUS = 109, 110, 111, 112, 113
READ_ITEM = 513        # TCP data port


def frame(command, fields=b""):
    body = struct.pack("<H", command) + bytes(28) + fields
    return struct.pack("<H", len(body)) + body


def i32(v):
    return struct.pack("<i", v)


def i64(v):
    return struct.pack("<q", v)


def text(s):
    b = s.encode()
    return struct.pack("<I", len(b)) + b


def receive_frame(sock, timeout):
    sock.settimeout(timeout)
    head = b""
    while len(head) < 2:
        part = sock.recv(2 - len(head))
        if not part:
            raise ConnectionError("closed")
        head += part
    want = struct.unpack("<H", head)[0]
    body = b""
    while len(body) < want:
        part = sock.recv(want - len(body))
        if not part:
            raise ConnectionError("closed")
        body += part
    return head + body


def status_of(reply):
    return struct.unpack_from("<i", reply, 4)[0]


class Ncsim:
    def __init__(self, program, folder, nofile=None, port_offset=0):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.sock = os.path.join(folder, "nc.sock")
        self.port = 40000 + os.getpid() % 20000 + port_offset
        machine = os.path.join(folder, "machine.ini")
        with open(os.path.join(os.path.dirname(program), "ncsim.ini"), encoding="latin-1") as f:
            lines = f.read().splitlines()
        out = []
        for line in lines:
            if line.startswith("Controller="):
                line = "Controller=R31"
            elif line.startswith("Port="):
                line = "Port=%d" % self.port
            elif line.startswith("AutoOperator="):
                line = "AutoOperator=0"
            out.append(line)
        with open(machine, "w", encoding="latin-1") as f:
            f.write("\r\n".join(out) + "\r\n")

        def limit():
            if nofile:
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))

        self.process = subprocess.Popen([program, "--machine", machine, "--socket", self.sock, "--scale", "0"],
                                        preexec_fn=limit)
        deadline = time.time() + 10
        while not os.path.exists(self.sock):
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("ncsim did not start")
            time.sleep(0.05)
        time.sleep(0.2)

    def rss_mb(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def local(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(self.sock)
        return s

    def tcp(self):
        s = socket.create_connection(("127.0.0.1", self.port + 2), timeout=PROMPT)
        return s

    def ask(self, request, timeout=PROMPT):
        """One exchange on a fresh local connection: (status, seconds)."""
        start = time.monotonic()
        with self.local() as s:
            s.sendall(request)
            reply = receive_frame(s, timeout)
        return status_of(reply), time.monotonic() - start

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def tcp_read_item():
    f = bytearray(64)
    struct.pack_into("<HHiiii", f, 0, 62, READ_ITEM, 0, 0, 0, 0)
    struct.pack_into("<iiii", f, 32, 35, 10, 1, 0)
    return bytes(f)


def probe(nc, tcp=False):
    """The slowest of PROBES well-formed requests, spaced 100 ms apart; inf when one fails."""
    worst = 0.0
    for _ in range(PROBES):
        try:
            if tcp:
                start = time.monotonic()
                with nc.tcp() as s:
                    s.sendall(tcp_read_item())
                    receive_frame(s, PROMPT)
                worst = max(worst, time.monotonic() - start)
            else:
                worst = max(worst, nc.ask(frame(STATUS, i32(1)))[1])
        except (OSError, ConnectionError):
            return float("inf")
        time.sleep(0.1)
    return worst


class Attack:
    def __init__(self):
        self.sockets = []
        self.stop = threading.Event()
        self.threads = []

    def hold(self, s):
        self.sockets.append(s)
        return s

    def spawn(self, fn):
        t = threading.Thread(target=fn, daemon=True)
        t.start()
        self.threads.append(t)

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join(5)
        for s in self.sockets:
            try:
                s.close()
            except OSError:
                pass


def drip(nc, attack, clients=10):
    """Clients that send a frame one byte every 1.5 s."""
    request = frame(STATUS, i32(1))
    for _ in range(clients):
        s = attack.hold(nc.local())

        def run(s=s):
            for b in request[:-1]:
                try:
                    s.send(bytes([b]))
                except OSError:
                    return
                if attack.stop.wait(1.5):
                    return
        attack.spawn(run)


def never_read(nc, attack, clients=20):
    """Clients that send requests with large replies and never read them."""
    s = nc.local()
    path = "M01:\\PRG\\USER\\77"
    s.sendall(frame(CREATE_FILE, text(path)))
    handle = struct.unpack_from("<i", receive_frame(s, 5), 32)[0]
    s.sendall(frame(WRITE_FILE, i32(handle) + text("G04 X1\r\n" * 3500)))
    receive_frame(s, 5)
    s.sendall(frame(CLOSE_FILE, i32(handle)))
    receive_frame(s, 5)
    s.close()
    request = frame(115, text(path))  # whole-file read: a reply of about 28 kB
    for _ in range(clients):
        c = attack.hold(nc.local())
        c.setblocking(False)
        for _ in range(40):
            try:
                c.send(request)
            except OSError:
                break


def huge_work(nc, attack):
    """Requests for 10^9 ticks of work: each must be refused at once."""
    for command in (ADVANCE, RUN_UNTIL_IDLE, EMERGENCY_AFTER_START, RESET_AFTER_START):
        code, seconds = nc.ask(frame(command, i64(10 ** 9)), timeout=5)
        if code == 0 or seconds > PROMPT:
            raise RuntimeError("command %d: status %d after %.2f s" % (command, code, seconds))


def many_handles(nc, attack, clients=30, opens=200):
    """Clients that open a 28 kB file again and again and keep every handle."""
    path = "M01:\\PRG\\USER\\77"
    for _ in range(clients):
        c = attack.hold(nc.local())
        for _ in range(opens):
            c.sendall(frame(OPEN_FILE, text(path)))
            receive_frame(c, 5)


def tcp_flood(nc, attack, connections=1500):
    """Connections to the TCP data port that never send anything."""
    for _ in range(connections):
        try:
            attack.hold(socket.create_connection(("127.0.0.1", nc.port + 2), timeout=2))
        except OSError:
            break


def run(name, nc, fn, tcp=False, rss_check=True):
    before = nc.rss_mb()
    attack = Attack()
    ok, note = True, ""
    try:
        fn(nc, attack)
        time.sleep(0.3)
        cpu0 = nc.cpu_seconds()
        worst = probe(nc, tcp)
        cpu = (nc.cpu_seconds() - cpu0) / (PROBES * 0.1 + 0.01)
        during = nc.rss_mb()
        if worst > PROMPT:
            ok, note = False, "a well-formed client waited too long"
    except Exception as e:  # noqa: BLE001 - any failure of the attack's own steps fails it
        ok, note, worst, cpu, during = False, str(e), float("inf"), 0.0, nc.rss_mb()
    attack.end()
    time.sleep(0.5)
    after = nc.rss_mb()
    if rss_check and during - before > RSS_GROWTH_MB:
        ok, note = False, "memory grew by %.0f MB" % (during - before)
    print("%-34s %-4s worst %6.3f s  cpu %4.0f %%  rss %6.1f -> %6.1f -> %6.1f MB  %s"
          % (name, "ok" if ok else "FAIL", worst, cpu * 100, before, during, after, note))
    return ok


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    results = []
    with tempfile.TemporaryDirectory() as folder:
        nc = Ncsim(program, folder)
        try:
            results.append(run("clients dripping a frame", nc, drip))
            results.append(run("clients that never read", nc, never_read))
            results.append(run("requests for 10^9 ticks", nc, huge_work))
            results.append(run("30 clients x 200 open files", nc, many_handles))
            results.append(run("1500 idle TCP connections (local)", nc, tcp_flood))
            results.append(run("1500 idle TCP connections (TCP)", nc, tcp_flood, tcp=True))
            start = time.monotonic()
            code, _ = nc.ask(frame(ADVANCE, i64(10 * 4500)))
            nc.process.send_signal(signal.SIGTERM)
            nc.process.wait(10)
            seconds = time.monotonic() - start
            stopped = code == 0 and seconds < PROMPT + 1
            print("%-34s %-4s %.3f s" % ("stops on SIGTERM after the longest", "ok" if stopped else "FAIL", seconds))
            results.append(stopped)
        finally:
            nc.stop()
        # At the descriptor limit the accept loop must wait, not spin, and still serve.
        limited = Ncsim(program, os.path.join(folder, "limited"), nofile=48, port_offset=10)
        try:
            def burn(nc, attack):
                tcp_flood(nc, attack, 200)
                cpu0 = nc.cpu_seconds()
                time.sleep(2)
                load = (nc.cpu_seconds() - cpu0) / 2
                if load > 0.2:
                    raise RuntimeError("%.0f %% CPU at the descriptor limit" % (load * 100))
            results.append(run("at the descriptor limit (TCP)", limited, burn, tcp=True))
        finally:
            limited.stop()
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
