#!/usr/bin/python3
"""Where a rigid tapping cycle block puts its R point and its hole bottom.

A model of the canned tapping cycles as a user of the NC reads them, written
from the rules of the cycles, not from the simulator or the measurement:

- The tapping axis of a machining centre is the axis normal to the selected
  plane (G17 Z, G18 Y, G19 X); a lathe's cycle has its own axis (G88 and G88.1
  tap along X, G84, G84.1 and G74 along Z). U, V and W are X, Y and Z counted
  from where the axis stands.
- The block's other axis words position the hole first, at rapid.
- R: on a machining centre the R point's position under G90, its distance
  from the initial point under G91; on a lathe always the distance from the
  initial point.
- The tapping axis's word: the bottom's position under G90, its distance from
  the R point under G91 or when given as U, V or W.

Every case starts with every axis at START_MM. For each it writes the tapping
axis, the R point, the bottom, the side of the hole (+1 the bottom above the R
point, -1 below), the side the program text alone tells (0 where it cannot: a
lathe's absolute bottom against an R point counted from an initial point the
block does not give) and where the axes end.
"""

import re

START_MM = 5.0

# (name, machine, cycle rotation into the hole, program lines)
CASES = [
    ("centre_G17_hole_position_first", "centre", 1, ["G90G17", "G84X10.Y20.Z-5.R3.F1."]),
    ("centre_G91_hole_position_first", "centre", 1, ["G91", "G84X10.Z-5.R3.F1."]),
    ("centre_G91_in_the_cycle_block", "centre", 1, ["G17", "G91G84Y3.Z-4.R-1.F1."]),
    ("centre_G18_taps_along_Y", "centre", 1, ["G90G18", "G84X10.Y-5.Z2.R3.F1."]),
    ("centre_G19_taps_along_X", "centre", -1, ["G91G19", "G74X-5.Y2.R0.F1."]),
    ("centre_G91_hole_above", "centre", -1, ["G91", "G74Z5.R-3.F1."]),
    ("centre_G90_bottom_above_R", "centre", 1, ["G90", "G84Z4.R3.F1."]),
    ("centre_W_from_the_R_point", "centre", 1, ["G90", "G84W-5.R3.F1."]),
    ("lathe_G90_R_from_the_initial_point", "lathe", 1, ["G90", "G84Z4.R2.F1."]),
    ("lathe_G91_face", "lathe", 1, ["G91", "G84Z-5.R-1.F1."]),
    ("lathe_U_side", "lathe", 1, ["G88U-4.R-2.F1."]),
    ("lathe_G90_side_reverse", "lathe", -1, ["G90", "G88.1X1.R-2.F1."]),
    ("lathe_G91_face_off_centre", "lathe", 1, ["G91", "G84X2.Z-5.R-1.F1."]),
]

AXES = {"centre": "XYZ", "lathe": "XZ"}
INCREMENTAL = {"U": "X", "V": "Y", "W": "Z"}
PLANE_NORMAL = {17: "Z", 18: "Y", 19: "X"}
TAPPING = {84.0, 84.1, 88.0, 88.1, 74.0}


def words(line):
    return [(m.group(1), float(m.group(2))) for m in re.finditer(r"([A-Z])([-+]?[0-9.]+)", line.split(",")[0])]


def sign(v):
    return 1 if v > 0 else (-1 if v < 0 else 0)


def tap(machine, lines):
    pos = {a: START_MM for a in AXES[machine]}
    absolute, plane = True, 17
    for line in lines:
        ws = words(line)
        cycle = None
        for letter, value in ws:
            if letter != "G":
                continue
            if value in (90.0, 91.0):
                absolute = value == 90.0
            elif value in (17.0, 18.0, 19.0):
                plane = int(value)
            elif value in TAPPING:
                cycle = value
        if cycle is None:
            continue
        if machine == "lathe":
            hole = "X" if cycle in (88.0, 88.1) else "Z"
        else:
            hole = PLANE_NORMAL[plane]
        depth, from_r, r = None, False, 0.0
        for letter, value in ws:
            if letter == "R":
                r = value
                continue
            axis = INCREMENTAL.get(letter, letter)
            if axis not in pos:
                continue
            incremental = letter in INCREMENTAL or not absolute
            if axis == hole:
                depth, from_r = value, incremental
            else:
                pos[axis] = pos[axis] + value if incremental else value
        initial = pos[hole]
        r_point = initial + r if (machine == "lathe" or not absolute) else r
        bottom = r_point + depth if from_r else depth
        side = sign(bottom - r_point)
        text_side = side if (from_r or machine == "centre") else 0
        return hole, r_point, bottom, side, text_side, pos
    raise ValueError("no cycle")


out = ["start_mm %.3f" % START_MM]
for name, machine, rotation, lines in CASES:
    hole, r_point, bottom, side, text_side, pos = tap(machine, lines)
    end = " ".join("%s=%.3f" % (a, pos[a]) for a in AXES[machine])
    out.append("case %s machine %s rotation %d axis %s r_point %.3f bottom %.3f side %d text_side %d end %s" %
               (name, machine, rotation, hole, r_point, bottom, side, text_side, end))
    out.append("program " + " / ".join(lines))

with open(__file__.replace(".py", ".txt"), "w") as f:
    f.write("\n".join(out) + "\n")
