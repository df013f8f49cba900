#!/usr/bin/python3
"""The synchronisation error a user expects from both kinds of rigid tapping cycle.

An NC taps by turning the spindle in step with the hole axis: per millimetre of
travel into the hole the spindle turns 360 / P degrees, forward (the angle
rising, as under M03) for the forward cycles (G84, G88) and in reverse for the
reverse cycles (G74, G84.1, G88.1), whichever way the hole axis points. Its
sampled tracks: the axis position z in metres, the spindle angle in
degrees / 1000.

The model here taps into a hole below (the axis falling) and above (rising)
with each cycle kind. The spindle lags behind the angle the travel demands by
L(t) degrees, taken up over the stroke as a first-order lag would take it up.
What the user wants to read is that lag, signed along the axis travel (the
sense the error of an axis leading its spindle has on the default machine):
h L(t) for a hole in direction h. A perfect tap (L = 0) reads 0.

For each case the script writes the tracks and the error expected at every
sample, and, for the record, the largest error a fixed spindle sign of +1
gives on the same tracks (the lag alone where the cycle turns the spindle the
way the axis goes, twice the whole travel as an angle where it does not).
"""
import math

PITCH_MM = 1.25
SPINDLE_RPM = 300.0
PERIOD_MS = 1.7777777777777777
SAMPLES = 40
LAG_DEG = 4.0      # the lag the spindle settles at
LAG_TAU_MS = 15.0  # how fast it builds up

# (name, cycle turn into the hole c, hole direction h)
CASES = [
    ("G84 hole below", 1, -1),
    ("G84 hole above", 1, 1),
    ("G74 hole below", -1, -1),
    ("G74 hole above", -1, 1),
]

lines = []
for name, c, h in CASES:
    lines.append("case %s rotation %d hole %d samples %d pitch_mm %.6f period_ms %.16f" %
                 (name.replace(" ", "_"), c, h, SAMPLES, PITCH_MM, PERIOD_MS))
    z0, theta0 = 0.1, 12.0  # where the tap starts: m, degrees / 1000
    fixed_sign_errors = []
    for i in range(SAMPLES):
        t_ms = i * PERIOD_MS
        turned = SPINDLE_RPM * 360.0 / 60000.0 * t_ms      # degrees the travel demands
        travel_mm = turned / 360.0 * PITCH_MM                # into the hole
        lag = LAG_DEG * (1.0 - math.exp(-t_ms / LAG_TAU_MS))
        z = z0 + h * travel_mm / 1000.0
        spindle_deg = theta0 * 1000.0 + c * (turned - lag)
        expected = h * lag
        fixed = (z - z0) * 1000.0 * 360.0 / PITCH_MM - (spindle_deg - theta0 * 1000.0)
        fixed_sign_errors.append(fixed)
        lines.append("%d %.15e %.15e %.15e" % (i, z, spindle_deg / 1000.0, expected))
    lines.append("fixed_sign_max_error_deg %.9e" % (max(fixed_sign_errors) - min(fixed_sign_errors)))

with open(__file__.replace(".py", ".txt"), "w") as out:
    out.write("\n".join(lines) + "\n")
