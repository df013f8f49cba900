#!/usr/bin/python3
"""Reference runs of the downhill-simplex minimiser, computed with NumPy.

An independent transcription of the minimiser the lost-motion-3 fit uses:
the start simplex (a coordinate below 1e-16 in magnitude steps to 0.00025,
any other grows by 5 %), reflection, expansion, one-sided contraction and
shrink toward the best vertex, the relative stop rule without a guard
term, and the evaluation counter (the start vertices are not counted, a
step counts 2, a reflection kept as it is gives 1 back, a shrink adds n).
SciPy's Nelder-Mead is run on the same objectives as a check of the
minimum found. Run by developers only; the output, simplex_reference.txt,
is committed beside this script and read by plugin_libs/lost_motion/tests.

    /usr/bin/python3 tests/oracle/backlash/make_simplex_reference.py

Each line: case name, tolerance, evaluation limit, n, the start point,
then "=>" with the evaluations, the end point and the value there, then
"scipy" with SciPy's minimum point.
"""
import os

import numpy as np
import scipy
from scipy.optimize import minimize

MAX_EVALUATIONS = 5000


def start_simplex(x):
    n = len(x)
    p = np.empty((n + 1, n))
    p[0] = x
    for i in range(n):
        v = np.array(x, dtype=float)
        v[i] = 0.00025 if abs(x[i]) < 1e-16 else x[i] * 1.05
        p[i + 1] = v
    return p


def amotry(f, p, y, psum, ihi, fac):
    n = p.shape[1]
    fac1 = (1.0 - fac) / n
    fac2 = fac1 - fac
    ptry = psum * fac1 - p[ihi] * fac2
    ytry = f(ptry)
    if ytry < y[ihi]:
        y[ihi] = ytry
        psum += ptry - p[ihi]
        p[ihi] = ptry
    return ytry


def nelder_mead(f, x0, tol, limit):
    p = start_simplex(np.asarray(x0, dtype=float))
    n = p.shape[1]
    y = np.array([f(p[i]) for i in range(n + 1)])
    psum = p.sum(axis=0)
    count = 0
    while True:
        ilo = 0
        if y[0] <= y[1]:
            ihi, inhi = 1, 0
        else:
            ihi, inhi = 0, 1
        for i in range(n + 1):
            if y[i] <= y[ilo]:
                ilo = i
            if y[i] > y[ihi]:
                inhi = ihi
                ihi = i
            elif y[i] > y[inhi] and i != ihi:
                inhi = i
        if (abs(y[ihi]) + abs(y[ilo])) * tol > 2.0 * abs(y[ihi] - y[ilo]) or count >= limit:
            y[[0, ilo]] = y[[ilo, 0]]
            p[[0, ilo]] = p[[ilo, 0]]
            return count, p[0].copy(), y[0]
        count += 2
        ytry = amotry(f, p, y, psum, ihi, -1.0)
        if ytry <= y[ilo]:
            amotry(f, p, y, psum, ihi, 2.0)
        elif ytry >= y[inhi]:
            ysave = y[ihi]
            ytry = amotry(f, p, y, psum, ihi, 0.5)
            if ytry >= ysave:
                for i in range(n + 1):
                    if i != ilo:
                        p[i] = 0.5 * (p[i] + p[ilo])
                        y[i] = f(p[i])
                count += n
                psum = p.sum(axis=0)
        else:
            count -= 1


def rosenbrock(x):
    return 100.0 * (x[1] - x[0] * x[0]) ** 2 + (1.0 - x[0]) ** 2


def quadratic(x):
    return (x[0] - 3.0) ** 2 + (x[1] + 1.0) ** 2


def zero(x):
    return 0.0


def bowl3(x):
    return (x[0] - 1.0) ** 2 + 2.0 * (x[1] - 2.0) ** 2 + 3.0 * (x[2] + 0.5) ** 2


CASES = [
    ("rosenbrock", rosenbrock, [-1.2, 1.0], 1e-15, MAX_EVALUATIONS),
    ("quadratic", quadratic, [0.0, 0.0], 1e-10, MAX_EVALUATIONS),
    ("zero", zero, [1.0, 2.0], 1e-15, MAX_EVALUATIONS),
    ("bowl3", bowl3, [0.0, 0.5, 4.0], 1e-12, MAX_EVALUATIONS),
    ("rosenbrock_limited", rosenbrock, [-1.2, 1.0], 1e-15, 100),
]

lines = ["# made by make_simplex_reference.py (NumPy %s, SciPy %s); do not edit"
         % (np.__version__, scipy.__version__)]
for name, f, x0, tol, limit in CASES:
    count, x, fmin = nelder_mead(f, x0, tol, limit)
    ref = minimize(f, x0, method="Nelder-Mead",
                   options={"xatol": 1e-10, "fatol": 1e-14, "maxfev": 20000}).x
    lines.append(" ".join([name, repr(tol), str(limit), str(len(x0))]
                          + [repr(float(v)) for v in x0] + ["=>", str(count)]
                          + [repr(float(v)) for v in x] + [repr(float(fmin)), "scipy"]
                          + [repr(float(v)) for v in ref]))

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "simplex_reference.txt")
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
print("\n".join(lines))
