#!/usr/bin/python3
"""Time of each measurement program that the launcher's simulated-NC test runs.

For every case: the time its first line must announce, by the formula of its
kind, and the dwell the program holds beyond that formula (the square's dwell
at the end of each turn, the one second after a tapping cycle). The settings
are those of the test: stroke 20, feed 3000 mm/min, dwell 0.2 s, two repeats,
corner radius 5, side 30, spindle 1200 r/min, pitch 1, depth -5.
"""
import math

S, V, D, N = 20.0, 3000.0, 0.2, 2
R, Q = 5.0, 30.0
W, P, H = 1200.0, 1.0, -5.0
TAP_END_DWELL = 1.0


def reciprocation(dwell):
    return 2 * (abs(S) * 60 / V + dwell) * N


def circle(r, turns):
    return 2 * math.pi * r * turns * 60 / V


def square(r, turns):
    # Four sides shortened by the corners, and the four quarter circles.
    return turns * (4 * Q - 8 * r + 2 * math.pi * r) * 60 / V


def tap():
    return (2 * abs(H) * 60 / (P * W) + D) * N


CASES = [
    ("centre reciprocation", reciprocation(D), 0.0),
    ("centre reciprocation before interpolation", reciprocation(0.0), 0.0),
    ("centre circle, three turns", circle(R, 3), 0.0),
    ("centre circle, counter-clockwise in G19", circle(R, N), 0.0),
    ("centre square, clockwise, two turns", square(R, N), N * D),
    ("centre square, counter-clockwise, non-integer corner", square(2.75, N), N * D),
    ("centre square without corners", square(0.0, N), N * D),
    ("centre tap", tap(), TAP_END_DWELL),
    ("lathe reciprocation", reciprocation(D), 0.0),
    ("lathe circle", circle(R, N), 0.0),
    ("lathe square, clockwise", square(R, N), N * D),
    ("lathe tap on Z", tap(), TAP_END_DWELL),
]

with open(__file__.replace(".py", ".txt"), "w") as out:
    out.write("# case|formula seconds|dwell beyond the formula, seconds\n")
    for name, seconds, dwell in CASES:
        out.write(f"{name}|{seconds:.9f}|{dwell:.9f}\n")
