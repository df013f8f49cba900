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

Why 2 x Coulomb is the yardstick of the fit itself, not only of the ideal
compensation: the model's friction term runs from -Fc before the reversal to
+Fc once saturated, in the sampled current's percent, and LMC1 = 2 |Fc|; its
ramp coefficients are per metre travelled and per m/s, the units in which
the positions and speeds are sampled and in which the simulator reads LMCk
(x 1e4 per m) and LMCc (x 10 per m/s). The viscous share inside a window of
5 degrees about a reversal of an R 10 circle at F1000 (at most 1.5 mm/s, some
9 r/min) is below 0.02 %, and the inertia's share (R w^2, about 0.03 m/s^2)
belongs to the acceleration term, not to Fc: neither moves LMC1 by a unit.

What the fit reaches depends on the optimiser's tolerance. At the stored
ConvergenceTol of 0.01 the simplex stops within its first steps (8 to 14
evaluations): its start simplex grows each coordinate by 5 %, so from the
start table's Kp of 1e4 or 1e8 per metre (a ramp far too slow, or a step)
the vertices' values differ by less than the stop rule's half percent at
once, and the level of such a step model lies between the currents before
and after the turn: Fc 6.5 on X and 5.9 on Y, LMC1 13 and 11. Converged
(tolerance 1e-6, some 40 + 300 evaluations) the same model finds the turn
itself, Kp about 4e6 per metre (16 % over the friction's 5 um) and Fc 8.0 on
X: LMC1 16. Y's slow velocity loop (VGN1 60 on four times the motor's
inertia) lets its current start turning before the measured reversal and
overshoot the friction after it while the axis catches up its droop, so the
converged fit reads Y at Fc 7.2 (LMC1 14); the refinement by quadrant error
lifts it (15 after one pass, 16 after the four of level 5). The test
therefore runs the tuning converged at level 5 and requires both axes
within 2 units of 2 x Coulomb.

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
