#!/usr/bin/python3
"""Expected notch settings after Set on the simulated default machine.

Reads each axis's resonance and its notch parameters from the machine file
(sim/ncsim.ini) and applies the initial notch rule as the amplifier manual
states it: the first of FHz1, FHz2, FHz4, FHz5 that is 0 takes the frequency;
its depth goes into bits 1-3 (FHz1, FHz4) or 5-7 (FHz2, FHz5) of SSF2 (FHz1,
FHz2) or SSF6 (FHz4, FHz5); the depth is the low-band code below the
threshold, else the high-band code.

The scenario the test sets up: threshold 500 Hz (KVT.ini), depth codes 8
(high) and 10 (low), and FHz1 of the second axis preset to 1000 Hz.

Usage: make_notch_reference.py [machine file] > notch_reference.txt
"""
import configparser
import sys

SV = {"SSF2": 33, "FHz1": 38, "FHz2": 46, "SSF6": 83, "FHz4": 87, "FHz5": 88}
NOTCHES = [("FHz1", "SSF2", 0), ("FHz2", "SSF2", 4), ("FHz4", "SSF6", 0), ("FHz5", "SSF6", 4)]
THRESHOLD = 500
DEPTH_HIGH = 8
DEPTH_LOW = 10
MINIMUM = 120
PRESET = {1: {"FHz1": 1000}}


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "sim/ncsim.ini"
    ini = configparser.ConfigParser(strict=False, inline_comment_prefixes=None)
    ini.optionxform = str
    ini.read(path)
    axes = sorted(s for s in ini.sections() if s.startswith("System1.Axis"))
    print("# axis resonance_hz notch notch_value word word_value (word_value: the depth word after Set)")
    for index, section in enumerate(axes):
        values = {name: int(ini[section].get("SV%d" % number, "0")) for name, number in SV.items()}
        values.update(PRESET.get(index, {}))
        resonance = float(ini[section].get("ResonanceHz", "0"))
        free = next((n for n in NOTCHES if values[n[0]] == 0), None)
        if free is None:
            print(index, resonance, "none")
            continue
        notch, word, shift = free
        depth = DEPTH_LOW if MINIMUM <= resonance < THRESHOLD else DEPTH_HIGH
        mask = 0xFFF1 if shift == 0 else 0xFF1F
        new_word = (values[word] & mask) | (depth << shift)
        print(index, "%.1f" % resonance, notch, int(resonance), word, new_word)


if __name__ == "__main__":
    main()
