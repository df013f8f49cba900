#!/usr/bin/env python3
"""Writes gain_tables_data.cpp: the amplifier's fixed-point gain tables.

Run by developers only; the output is committed beside this script.

Ratio step table: the row for a load inertia ratio r (in tenths, 0.0 to 300.0)
is round(63.5 * log10(1 + r)), 64 rows a decade at large ratios.

Factor table: row k stands for the inertia ratio m = 1 + r = 10^(k / 63.5), the
centre of its range on that scale. Column 0 is floor(1024 * g2 / h), column
1 + j floor(32 * g4 / h) for level group j, with g2, g4 and h of the closed
gain formulas and a group value of 23.0 for group 1, as the amplifier holds it.

    python3 drivemath/make_gain_tables.py
"""
import math
import os

GROUP = [14.3, 23.0, 37, 59.6, 67.1, 108, 173.9, 279.9]
RATIO_STEPS = 3001
FACTOR_ROWS = 160


def ratio_row(tenths):
    return int(math.floor(63.5 * math.log10(1 + tenths / 10) + 0.5))


def factor_row(k):
    m = 10 ** (k / 63.5)
    o_per_h = math.sqrt((0.15 * m + 0.85) / m) * 6.03185664 / 3
    row = [math.floor(1024 * o_per_h)]
    for j, q in enumerate(GROUP):
        w = q ** 0.16844
        if j > 0:  # levels 5 and up take the inertia correction
            w *= 1 - 0.096856 * (q - 10) * (m - 1) * q ** -0.67983 * m ** -0.98497
        row.append(math.floor(32 * w * o_per_h * 1.885 * m))
    return row


def main():
    steps = [ratio_row(i) for i in range(RATIO_STEPS)]
    rows = [factor_row(k) for k in range(FACTOR_ROWS)]
    assert max(steps) < FACTOR_ROWS and max(max(r) for r in rows) < 65536
    out = ["// drivemath/gain_tables_data.cpp",
           "// Made by make_gain_tables.py; do not edit.",
           '#include "drivemath/gain_tables.h"',
           "",
           "namespace drivemath::gain_tables {",
           "",
           f"const std::uint8_t kRatioStep[{RATIO_STEPS}] = {{"]
    for i in range(0, RATIO_STEPS, 20):
        out.append("    " + ", ".join(str(v) for v in steps[i:i + 20]) + ",")
    out.append("};")
    out.append("")
    out.append(f"const std::uint16_t kFactor[{FACTOR_ROWS}][9] = {{")
    for r in rows:
        out.append("    {" + ", ".join(str(v) for v in r) + "},")
    out.append("};")
    out.append("")
    out.append("}  // namespace drivemath::gain_tables")
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "gain_tables_data.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
