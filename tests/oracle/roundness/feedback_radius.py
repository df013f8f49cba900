#!/usr/bin/python3
"""Radius the feedback of a circle loses against its command, from the loop model.

A circle of radius R at feed F is a sinusoid of angular frequency w = F / R on
each axis; in steady state the feedback runs on a circle of R |T(jw)|, T the
position loop's closed-loop response, so the radius falls short by
R (1 - |T(jw)|). The measured radius is the mean of the two axes' half-spans,
so the loss is the mean of the two axes' losses.

The loop is the one the simulator documents for a servo axis (sim/servo_axis.h),
linear and rigid, as tests/oracle/placegain/make_overshoot_reference.py writes it:
  position loop  PGN1 * (VQJC/PGN2) * (s + PGN2) / (s + VQJC), no feed forward
  velocity loop  PI: Kp = VGN1 / RNG2 * 0.4 [A per rad/s], corner VIA / 10 [rad/s]
  current        one velocity sub-step of delay (Pade), first order at 1500 Hz
  mechanics      total inertia J, torque constant Kt, viscous friction
  screw          PIT mm per motor turn
The axes X and Y of the default machine (sim/ncsim.ini), without the Coulomb
friction, which the test switches off. R is the command's radius after the two
moving averages (command_radius.py).

Usage: /usr/bin/python3 tests/oracle/roundness/feedback_radius.py > tests/oracle/roundness/feedback_radius.txt
"""
import numpy as np

TICK = 1.0 / 4500
SUB = TICK / 2
RADIUS_MM = 20.0
FEED_MM_PER_MIN = 1000.0
FILTERS_MS = (100, 20)
# name, VGN1, motor + load inertia [kg m^2]
AXES = (("x", 180, 0.0006 + 0.0009), ("y", 60, 0.0006 + 0.0024))
PGN1, PGN2, VQJC, VIA, RNG2 = 33, 88, 198, 1000, 100
KT, RATED, VISCOUS, CURRENT_HZ, PIT = 1.0, 10.0, 2.0, 1500.0, 10.0


def closed_loop(s, vgn1, inertia):
    mm_per_rad = PIT / (2 * np.pi)
    position = PGN1 * VQJC / PGN2 * (s + PGN2) / (s + VQJC) / mm_per_rad
    kp, ki = vgn1 / RNG2 * 0.4, VIA / 10.0
    pi = kp * (s + ki) / s
    delay = (1 - s * SUB / 2) / (1 + s * SUB / 2)
    current = 2 * np.pi * CURRENT_HZ / (s + 2 * np.pi * CURRENT_HZ)
    b = VISCOUS / 100.0 * RATED * KT / (1000.0 * 2 * np.pi / 60.0)
    mechanics = KT / (inertia * s + b)
    velocity_open = pi * delay * current * mechanics
    velocity = velocity_open / (1 + velocity_open)
    g = position * velocity / s * mm_per_rad
    return g / (1 + g)


w = FEED_MM_PER_MIN / 60.0 / RADIUS_MM
gain = 1.0
for ms in FILTERS_MS:
    n = round(ms / 1000.0 / TICK)
    gain *= np.sin(n * w * TICK / 2) / (n * np.sin(w * TICK / 2))
command_m = RADIUS_MM / 1000.0 * gain
losses = []
for name, vgn1, inertia in AXES:
    loss = command_m * (1 - abs(closed_loop(1j * w, vgn1, inertia)))
    losses.append(loss)
    print(f"loss_{name}_m {loss:.12e}")
print(f"loss_m {np.mean(losses):.12e}")
