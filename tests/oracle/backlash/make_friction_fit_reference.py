#!/usr/bin/python3
"""Reference least-squares friction fit of one axis, computed with NumPy.

The speed of an axis on a circle (a sine) and a current made of inertia,
Coulomb friction, a constant offset, viscous friction and noise. The fit
solves, for rows h = 0 .. n - 2, current[h] = J * (v[h+1] - v[h]) / dt
+ Fc * sign(v[h]) + C + B * v[h] by numpy.linalg.lstsq. Run by developers
only; the output, friction_fit_reference.txt, is committed beside this
script and read by plugin_libs/lost_motion/tests.

    /usr/bin/python3 tests/oracle/backlash/make_friction_fit_reference.py

Lines: "dt" and the step; "speed" and "current" with the count and the
samples; "theta" with J, Fc, C, B.
"""
import os

import numpy as np

rng = np.random.default_rng(2813)
n = 180
dt = 4 * 0.0017777777777777779
t = np.arange(n) * dt
speed = 0.05 * np.sin(2 * np.pi * 0.8 * t + 0.3)
acc = 0.05 * 2 * np.pi * 0.8 * np.cos(2 * np.pi * 0.8 * t + 0.3)
current = 310.0 * acc + 18.0 * np.sign(speed) - 4.0 + 260.0 * speed + rng.normal(0.0, 0.8, n)

A = np.column_stack([np.diff(speed) / dt, np.sign(speed[:-1]), np.ones(n - 1), speed[:-1]])
theta = np.linalg.lstsq(A, current[:-1], rcond=None)[0]


def put(name, values):
    return " ".join([name, str(len(values))] + [repr(float(v)) for v in values])


lines = ["# made by make_friction_fit_reference.py (NumPy %s); do not edit" % np.__version__,
         "dt " + repr(dt), put("speed", speed), put("current", current), put("theta", theta)]
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "friction_fit_reference.txt")
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
print(lines[-1])
