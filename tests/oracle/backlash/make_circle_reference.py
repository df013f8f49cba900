#!/usr/bin/python3
"""What the lost-motion-3 tuning must find on the simulated default machine,
from its machine file (sim/ncsim.ini) alone.

The machine's friction on a linear axis is Coulomb (percent of the rated
current, the sliding value) plus Viscous percent per 1000 r/min of the motor.
The type-3 compensation adds, after each reversal, a ramp that saturates at
LMC1 / 2: it cancels the friction's turn at the reversal when LMC1 / 2 is the
Coulomb friction, so the fit must give LMC1 = 2 x Coulomb. At a constant feed
F [mm/min] on a screw of pitch PIT [mm] the motor turns F / PIT r/min, and the
steady current is the Coulomb plus the viscous share at that speed; the
compensation has no permanent term, so it stays as it is after the tuning.

Writes circle_reference.txt beside this script: "LMC1_X", "LMC1_Y" and
"STEADY_X" (percent, at the test's stroke feed of 1000 mm/min).
"""
import configparser
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MACHINE = os.path.join(HERE, "..", "..", "..", "sim", "ncsim.ini")
STROKE_FEED = 1000.0  # mm/min

def axis(ini, section):
    s = ini[section]
    return {
        "coulomb": float(s["Coulomb"]),
        "viscous": float(s["Viscous"]),
        "pitch": float(s.get("SV18", "10")),
    }

def main():
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    ini.optionxform = str
    ini.read(MACHINE)
    x = axis(ini, "System1.Axis1")
    y = axis(ini, "System1.Axis2")
    rpm = STROKE_FEED / x["pitch"]
    lines = [
        "LMC1_X %.6f" % (2.0 * x["coulomb"]),
        "LMC1_Y %.6f" % (2.0 * y["coulomb"]),
        "STEADY_X %.6f" % (x["coulomb"] + x["viscous"] * rpm / 1000.0),
    ]
    with open(os.path.join(HERE, "circle_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
