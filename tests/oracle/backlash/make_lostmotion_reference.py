#!/usr/bin/python3
"""Reference torque offset and lost-motion amount of the simulated machine's axes.

From the machine file (sim/ncsim.ini), the friction each linear axis of part
system 1 carries at a steady feed: in the plus direction the motor holds its
gravity load G plus the Coulomb friction Fc plus the viscous part
Kv x n / 1000 (Kv in % of the rated current per 1000 r/min, n the motor speed
in r/min at the feed: F [mm/min] / (PIT x PC1 / PC2) [mm per motor turn]); in
the minus direction G minus both. The tuning's rules then give
TOF = trunc((plus + minus) / 2) and LMC1 = |trunc(plus - minus)|. Run by
developers only; the output, lostmotion_reference.txt, is committed beside
this script and read by plugin_libs/lost_motion/tests.

    /usr/bin/python3 tests/oracle/backlash/make_lostmotion_reference.py

One line per axis: "axis <letter> feed <mm/min> plus <%> minus <%> TOF <n> LMC1 <n>".
"""
import configparser
import math
import os

FEED = 1000.0  # mm/min, the program generator's lost-motion feed

here = os.path.dirname(os.path.abspath(__file__))
machine = configparser.ConfigParser(strict=False, inline_comment_prefixes=(";",))
machine.read(os.path.join(here, "..", "..", "..", "sim", "ncsim.ini"))


def number(section, key, default):
    text = machine.get(section, key, fallback=str(default)).split(",")[0]
    return float(text)


lines = []
for a in range(1, int(number("System1", "Axes", 0)) + 1):
    s = "System1.Axis%d" % a
    pitch = number(s, "SV18", 10) * number(s, "SV1", 1) / number(s, "SV2", 1)
    rpm = FEED / pitch
    sliding = number(s, "Coulomb", 0) + number(s, "Viscous", 0) * rpm / 1000.0
    gravity = number(s, "Gravity", 0)
    plus, minus = gravity + sliding, gravity - sliding
    tof = math.trunc((plus + minus) / 2)
    lmc1 = abs(math.trunc(plus - minus))
    lines.append("axis %s feed %g plus %.6f minus %.6f TOF %d LMC1 %d"
                 % (machine.get(s, "Name"), FEED, plus, minus, tof, lmc1))

with open(os.path.join(here, "lostmotion_reference.txt"), "w") as out:
    out.write("\n".join(lines) + "\n")
print("\n".join(lines))
