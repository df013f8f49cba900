#!/usr/bin/python3
"""Radius of the commanded circle after the NC's two moving-average filters.

A circle of radius R run at feed F is a sinusoid of angular frequency
w = F / R on each axis. A moving average over N servo periods T passes it
with the gain sin(N w T / 2) / (N sin(w T / 2)), so the filtered command runs
on a circle of radius R times the product of the two gains.

The simulated default machine: servo period 2/9 ms (4500 per second), cutting
feed time constants G1tL 100 ms and G1t1 20 ms on X and Y (sim/ncsim.ini).
"""
import numpy as np

TICKS_PER_SECOND = 4500
FILTERS_MS = (100, 20)
RADIUS_MM = 20.0
FEED_MM_PER_MIN = 1000.0

T = 1.0 / TICKS_PER_SECOND
w = FEED_MM_PER_MIN / 60.0 / RADIUS_MM
gain = 1.0
for ms in FILTERS_MS:
    n = round(ms * TICKS_PER_SECOND / 1000)
    gain *= np.sin(n * w * T / 2) / (n * np.sin(w * T / 2))
radius_m = RADIUS_MM / 1000.0 * gain
print(f"radius_m {radius_m:.12e}")
