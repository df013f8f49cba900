#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_giop_client: replies a peer may send to a
two-way call, object references in CDR and stringified. Run from anywhere;
the files go to corpus/fuzz_giop_client/ beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_giop_client")


class Cdr:
    """CDR writer; alignment counts from the first byte written."""

    def __init__(self, big_endian=False):
        self.b = bytearray()
        self.e = ">" if big_endian else "<"

    def align(self, n):
        while len(self.b) % n:
            self.b.append(0)

    def octet(self, v):
        self.b.append(v)
        return self

    def ushort(self, v):
        self.align(2)
        self.b += struct.pack(self.e + "H", v)
        return self

    def ulong(self, v):
        self.align(4)
        self.b += struct.pack(self.e + "I", v)
        return self

    def raw(self, data):
        self.b += data
        return self

    def string(self, s):
        data = s.encode() + b"\0"
        self.ulong(len(data))
        self.b += data
        return self

    def octets(self, data):
        self.ulong(len(data))
        self.b += data
        return self


def iiop_profile(host, port, key, minor=0, components=()):
    p = Cdr().octet(1).octet(1).octet(minor).string(host).ushort(port).octets(key)
    if minor >= 1:
        p.ulong(len(components))
        for tag, data in components:
            p.ulong(tag).octets(data)
    return bytes(p.b)


def reference(w, type_id, profiles):
    w.string(type_id).ulong(len(profiles))
    for tag, data in profiles:
        w.ulong(tag).octets(data)
    return w


KEY = struct.pack("<I", 1)
REF = [(0, iiop_profile("127.0.0.1", 683, KEY))]


def reply(status, body, big_endian=False):
    w = Cdr(big_endian)
    w.raw(b"GIOP\x01\x00" + (b"\x00" if big_endian else b"\x01") + b"\x01").ulong(0)
    w.ulong(0)  # service contexts
    w.raw(b"DIQR" if big_endian else b"RQID")
    w.ulong(status)
    body(w)
    size = len(w.b) - 12
    w.b[8:12] = struct.pack((">" if big_endian else "<") + "I", size)
    return bytes(w.b)


def longs(*values):
    return lambda w: [w.ulong(v & 0xFFFFFFFF) for v in values]


seeds = {
    "reply_ok": reply(0, longs(0, 5, 4096)),
    "reply_ok_big_endian": reply(0, longs(0, 5, 4096), big_endian=True),
    "reply_user_exception": reply(1, lambda w: w.string("IDL:ncModalException:1.0").ulong(10)),
    "reply_system_exception": reply(2, lambda w: w.string("IDL:omg.org/CORBA/MARSHAL:1.0").ulong(0xFFFFF501).ulong(2)),
    "reply_forward": reply(3, lambda w: reference(w, "IDL:ncModal:1.0", REF)),
    "reply_forward_iiop11": reply(3, lambda w: reference(
        w, "IDL:ncModal:1.0", [(1, b"\x01other"), (0, iiop_profile("10.0.0.9", 700, KEY, 1, [(0, b"\x01\x00\x00\x00")]))])),
    "reply_wrong_id": reply(0, longs(1)).replace(b"RQID", b"\x01\x02\x03\x04"),
    "close_connection": b"GIOP\x01\x00\x01\x05\x00\x00\x00\x00",
    "message_error": b"GIOP\x01\x00\x01\x06\x00\x00\x00\x00",
    "locate_reply": b"GIOP\x01\x00\x01\x04\x08\x00\x00\x00RQID\x00\x00\x00\x00",
}
cdr_ref = reference(Cdr().octet(1), "IDL:ncModal:1.0", REF)
nil_ref = reference(Cdr().octet(1), "", [])
ior = bytes(reference(Cdr().octet(1), "IDL:ncModal:1.0", REF).b)

os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"\x02" + data)
for name, data in {"reference": bytes(cdr_ref.b), "reference_nil": bytes(nil_ref.b)}.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"\x00" + data)
with open(os.path.join(OUT, "reference_text"), "wb") as f:
    f.write(b"\x01IOR:" + ior.hex().encode())
