#!/usr/bin/python3
"""The position tuning's overshoot evaluation of a two-move record, transcribed from its rules:
the moves found on the speed command (above 50 % of its peak, stops below 5 %), the plateau above
95 % of the peak, the peak of the droop in the plateau's first half and the valley after it, and
the settling minimum of the droop after each stop less the tolerance. The position-loop oracles
that import it apply it to their models' records.
"""
import numpy as np

TOLERANCE = 0.5e-6      # m, the overshoot tolerance of the position tuning
PLATEAU = 0.3           # s, the shortest plateau that is evaluated


def evaluate(t, d, v):
    """The position tuning's two-move evaluation: acc+, acc-, dec+, dec- [m]; -2 not measurable."""
    n = v.size
    vmax, vmin = v.max(), v.min()

    def first_in(lo, hi, test):
        for j in range(max(lo, 0), min(hi, n - 1) + 1):
            if test(v[j]):
                return j
        return 0

    def last_in(lo, hi, test):
        for j in range(min(hi, n - 1), max(lo, 0) - 1, -1):
            if test(v[j]):
                return j
        return 0

    s1 = first_in(0, n - 1, lambda x: x > 0.5 * vmax)
    e1 = last_in(0, n - 1, lambda x: x > 0.5 * vmax)
    d1 = last_in(0, n - 1, lambda x: x > 0.05 * vmax)
    s2 = first_in(0, n - 1, lambda x: x < 0.5 * vmin)
    e2 = last_in(0, n - 1, lambda x: x < 0.5 * vmin)
    d2 = last_in(0, n - 1, lambda x: x < 0.05 * vmin)
    mid = (e1 + s2) // 2
    dec_end = mid - d1 + d2

    def sign(lo, hi):
        return 1.0 if hi < lo or v[lo:hi + 1].sum() >= 0 else -1.0

    def acc(lo, hi, positive):
        test = (lambda x: x > 0.95 * vmax) if positive else (lambda x: x < 0.95 * vmin)
        p1, p2 = first_in(lo, hi, test), last_in(lo, hi, test)
        if t[p2] - t[p1] < PLATEAU:
            return -2.0
        w = sign(lo, hi) * d[p1:(p1 + p2) // 2 + 1]
        k = int(np.argmax(w))
        return float(w[k] - w[k:].min())

    def dec(lo, hi, s):
        u = float((s * d[lo:hi + 1]).min()) if hi >= lo else float(s * d[lo])
        return max(-u - TOLERANCE, 0.0)

    return (acc(s1, e1, True), acc(s2, e2, False), dec(d1, mid, sign(s1, e1)), dec(d2, dec_end, sign(s2, e2)))
