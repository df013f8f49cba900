#!/usr/bin/python3
"""Steady synchronisation error of a rigid tap with unequal position-loop gains.

Each drive's position loop is of type 1 (a proportional position gain Kp over
a velocity loop that follows its command, its integral taking up friction and
weight): following a ramp of speed v it lags by v / Kp. At S r/min the spindle
turns 6 S degrees per second and lags 6 S / Kp_s degrees; the tapping axis goes
S P / 60 mm/s and lags S P / 60 / Kp_z mm, which at the pitch P is
6 S / Kp_z degrees of spindle angle. The measured error (axis travel as angle
less spindle angle, both from where they started) is therefore, while the tap
goes at speed, 6 S (1/Kp_s - 1/Kp_z) degrees in the direction of travel.

Besides the closed form the script steps both loops as first-order lags
through the same ramp and reads the difference after it has settled, as a
check on the closed form.

Machine: the simulated default machine with the spindle's PGN1 set to 20
(PGN2 and VQJC by the gain relation), the Z axis at its PGN1 of 33.
"""
import numpy as np

S = 100.0       # r/min
PITCH = 1.0     # mm
KP_SPINDLE = 20.0
KP_AXIS = 33.0

closed_form = 6.0 * S * (1.0 / KP_SPINDLE - 1.0 / KP_AXIS)

# Both loops stepped at 1/4500 s through a ramp of 3 s.
dt = 1.0 / 4500.0
t = np.arange(0.0, 3.0, dt)
spindle_cmd = 6.0 * S * t                  # degrees
axis_cmd = S * PITCH / 60.0 * t            # mm
spindle = np.zeros_like(t)
axis = np.zeros_like(t)
for i in range(1, len(t)):
    spindle[i] = spindle[i - 1] + KP_SPINDLE * (spindle_cmd[i - 1] - spindle[i - 1]) * dt
    axis[i] = axis[i - 1] + KP_AXIS * (axis_cmd[i - 1] - axis[i - 1]) * dt
error = axis * 360.0 / PITCH - spindle
stepped = float(np.mean(error[-1000:]))

with open(__file__.replace(".py", ".txt"), "w") as out:
    out.write("steady_error_deg %.12e\n" % closed_form)
    out.write("stepped_error_deg %.12e\n" % stepped)
print(closed_form, stepped)
