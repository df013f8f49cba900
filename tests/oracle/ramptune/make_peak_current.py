#!/usr/bin/python3
"""Peak current command of the simulated X axis against its rapid time constant.

The axis is the default machine's X in the rigid loop model of ../x_axis_loops.py, with
its own gains (PGN1 33, VGN1 180).
The command is the interpolator's after-interpolation rapid traverse of the
generated time-constant program (G00 X300. and back at the rapid feed) through
the moving average of the linear time constant G0tL (G0t1 is 0 on X), the
return starting when the filter has settled after the first move. The
current command is the velocity loop's output in % of the rated current; the
Coulomb friction adds its share once the axis moves (the integral holds it
during the acceleration). The resonance, quantisation and noise are left out.

Output: one line per time constant, "G0tL [ms] peak [%]", then the time constant
at which the peak equals the acceleration tuning's default target (80 % of the
300 % limit), interpolated linearly between the two neighbouring lines.
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x_axis_loops import RATED, RAPID, TICK, loops  # noqa: E402

PGN1, PGN2, VQJC = 33, 88, 198
VGN1 = 180
COULOMB = 8.0                 # % of rated current
STROKE = 300.0                # mm
LIMIT = 300.0                 # % of rated current
TARGET = 0.80 * LIMIT
TIME_CONSTANTS = range(5, 41)  # ms


def command(tc):
    """Command position [mm] per servo tick.

    A rapid move starts once the filter has settled after the one before (the
    exact stop ahead of every G00): its input then has stood still for k - 1
    ticks, so the return's acceleration follows the stop's deceleration at once.
    """
    speed = RAPID / 60.0 * TICK          # mm per tick
    n_move = int(round(STROKE / speed))
    rest = int(round(0.1 / TICK))
    k = max(1, int(round(tc / TICK)))
    steps = np.concatenate([np.zeros(rest), np.full(n_move, speed), np.zeros(k - 1),
                            np.full(n_move, -speed), np.zeros(rest)])
    steps = np.convolve(steps, np.ones(k) / k)
    steps = np.concatenate([steps, np.zeros(int(round(0.2 / TICK)))])
    return np.cumsum(steps)


def peak(tc_ms):
    cmd = command(tc_ms / 1000.0)
    t = np.arange(cmd.size) * TICK
    (e_num, e_den), _, (i_num, i_den) = loops(PGN1, PGN2, VQJC, VGN1)
    _, e, _ = signal.lsim((e_num, e_den), cmd, t)
    _, i, _ = signal.lsim((i_num, i_den), e, t)
    return np.abs(i).max() / RATED * 100.0 + COULOMB


def main():
    print("# G0tL [ms] peak current command [%], simulated X axis, after-interpolation G0")
    rows = [(tc, peak(tc)) for tc in TIME_CONSTANTS]
    for tc, p in rows:
        print("%d %.2f" % (tc, p))
    for (t0, p0), (t1, p1) in zip(rows, rows[1:]):
        if p0 >= TARGET > p1:
            print("# target %.1f %% reached at G0tL" % TARGET)
            print("target %.2f" % (t0 + (p0 - TARGET) / (p0 - p1) * (t1 - t0)))


if __name__ == "__main__":
    main()
