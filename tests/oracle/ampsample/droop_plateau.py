#!/usr/bin/python3
"""Position droop of an axis moving at a constant feed, from the loop model.

At a constant speed v the position loop settles to a constant following error:
by the final-value theorem on the error E(s) = R(s) / (1 + G(s)) with the ramp
R(s) = v / s^2, the droop is v / lim_{s->0} s G(s). The script evaluates that
limit on the loop the simulator documents for a servo axis (sim/servo_axis.h),
written as tests/oracle/roundness/feedback_radius.py writes it:
  position loop  PGN1 * (VQJC/PGN2) * (s + PGN2) / (s + VQJC), no feed forward
  velocity loop  PI: Kp = VGN1 / RNG2 * 0.4 [A per rad/s], corner VIA / 10 [rad/s]
  current        one velocity sub-step of delay (Pade), first order at 1500 Hz
  mechanics      total inertia J, torque constant Kt, viscous friction
  screw          PIT mm per motor turn
for the X axis of the default machine (sim/ncsim.ini), and compares it with the
closed form F / (60 PGN1) of a loop whose velocity loop holds its speed without
error (the PI's integral takes up the friction).

Usage: /usr/bin/python3 tests/oracle/ampsample/droop_plateau.py > tests/oracle/ampsample/droop_plateau.txt
"""
import numpy as np

TICK = 1.0 / 4500
SUB = TICK / 2
FEED_MM_PER_MIN = 1000.0
TRAVEL_MM = 100.0
VGN1, INERTIA = 180, 0.0006 + 0.0009
PGN1, PGN2, VQJC, VIA, RNG2 = 33, 88, 198, 1000, 100
KT, RATED, VISCOUS, CURRENT_HZ, PIT = 1.0, 10.0, 2.0, 1500.0, 10.0


def open_loop(s):
    mm_per_rad = PIT / (2 * np.pi)
    position = PGN1 * VQJC / PGN2 * (s + PGN2) / (s + VQJC) / mm_per_rad
    kp, ki = VGN1 / RNG2 * 0.4, VIA / 10.0
    pi = kp * (s + ki) / s
    delay = (1 - s * SUB / 2) / (1 + s * SUB / 2)
    current = 2 * np.pi * CURRENT_HZ / (s + 2 * np.pi * CURRENT_HZ)
    b = VISCOUS / 100.0 * RATED * KT / (1000.0 * 2 * np.pi / 60.0)
    mechanics = KT / (INERTIA * s + b)
    velocity_open = pi * delay * current * mechanics
    velocity = velocity_open / (1 + velocity_open)
    return position * velocity / s * mm_per_rad


def main():
    speed = FEED_MM_PER_MIN / 60.0  # mm/s
    # s G(s) tends to its limit linearly in s: two small points extrapolate it.
    s1, s2 = 1e-6, 2e-6
    k1 = (s1 * open_loop(s1)).real
    k2 = (s2 * open_loop(s2)).real
    velocity_gain = 2 * k1 - k2
    droop_um = speed / velocity_gain * 1000.0
    closed_form_um = FEED_MM_PER_MIN / (60.0 * PGN1) * 1000.0
    print(f"feed_mm_per_min {FEED_MM_PER_MIN:.1f}")
    print(f"travel_mm {TRAVEL_MM:.3f}")
    print(f"pgn1 {PGN1}")
    print(f"velocity_gain_per_s {velocity_gain:.9f}")
    print(f"droop_um {droop_um:.6f}")
    print(f"closed_form_um {closed_form_um:.6f}")


if __name__ == "__main__":
    main()
