#!/usr/bin/python3
"""Droop overshoot of the simulated X axis's position loop, from the loop model.

The model is the rigid loop model of ../x_axis_loops.py, with PGN2 = trunc(8 PGN1 / 3),
VQJC = 6 PGN1 and the velocity-loop gain the test sets.
The command is the interpolator's after-interpolation rapid traverse: the
program's stroke at the rapid feed, through two moving averages of the G0 time
constants. Coulomb friction, the resonance, quantisation and noise are left
out; they change the figures little against the limit the test uses.

The figures follow the overshoot evaluation's rules (two moves, plateau above
95 % of the peak speed command, first half of the plateau, peak then valley
after it), computed on the sampled period of the NC by ../overshoot_evaluation.py.

Output: one line per gain of the table, "PGN1 acc+ acc- [um]".
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from overshoot_evaluation import evaluate  # noqa: E402
from x_axis_loops import RAPID, TICK, loops  # noqa: E402

# The axis (sim/ncsim.ini, System1.Axis1) with the velocity-loop gain the test sets.
VGN1 = 28
SAMPLE = 16.0 / 9.0 / 1000    # the NC's sampling period, s
STROKE = 300.0                # mm, the generated rapid program
G0TL, G0T1 = 0.100, 0.020     # s, the two G0 time constants
TABLE = [1, 2, 5, 10, 15, 23, 26, 33, 38, 47, 60, 70, 80, 90, 100]


def command():
    """Command position [mm] per servo tick: +stroke, then back, each at the rapid feed."""
    speed = RAPID / 60.0 * TICK          # mm per tick
    n_move = int(round(STROKE / speed))
    rest = int(round(0.3 / TICK))
    steps = np.concatenate([np.zeros(rest), np.full(n_move, speed), np.zeros(rest),
                            np.full(n_move, -speed), np.zeros(rest)])
    for tc in (G0TL, G0T1):
        k = max(1, int(round(tc / TICK)))
        steps = np.convolve(steps, np.ones(k) / k)
    steps = np.concatenate([steps, np.zeros(int(round(0.4 / TICK)))])
    return np.cumsum(steps)


def closed_loop(pgn1):
    pgn2 = (pgn1 * 8) // 3
    vqjc = pgn1 * 6
    droop, controller, _ = loops(pgn1, pgn2, vqjc, VGN1)
    return droop, controller


def figures(pgn1):
    cmd = command()
    t = np.arange(cmd.size) * TICK
    (e_num, e_den), (c_num, c_den) = closed_loop(pgn1)
    _, e, _ = signal.lsim((e_num, e_den), cmd, t)
    _, w_ref, _ = signal.lsim((c_num, c_den), e, t)
    every = int(round(SAMPLE / TICK))
    d = e[::every] / 1000.0             # droop in m
    v = w_ref[::every] * 60 / (2 * np.pi)  # r/min
    ts = t[::every]
    return evaluate(ts, d, v)[:2]


def main():
    print("# PGN1 acc+ acc- [um], simulated X axis with VGN1 %d, after-interpolation G0" % VGN1)
    for g in TABLE:
        a, b = figures(g)
        fmt = lambda x: "-2" if x == -2.0 else "%.3f" % (x * 1e6)
        print("%d %s %s" % (g, fmt(a), fmt(b)))


if __name__ == "__main__":
    main()
