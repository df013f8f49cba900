#!/usr/bin/python3
"""Reference results for libMatWrap's matrix tests, computed with NumPy.

Run by developers only; the output, matrix_reference.txt, is committed
beside this script and read by matwrap/tests. Every line is a name,
the row and column counts, then the values row by row.

    /usr/bin/python3 tests/oracle/matwrap/make_matrix_reference.py
"""
import os

import numpy as np

rng = np.random.default_rng(7101)
lines = []


def put(name, m):
    m = np.atleast_2d(np.asarray(m, dtype=float))
    r, c = m.shape
    lines.append(" ".join([name, str(r), str(c)] + [repr(float(v)) for v in m.ravel()]))


A = rng.uniform(-5, 5, (3, 4))
A2 = rng.uniform(-5, 5, (3, 4))
B = rng.uniform(-5, 5, (4, 2))
C = rng.uniform(-5, 5, (3, 3))
D = rng.uniform(-5, 5, (3, 3))
R = rng.uniform(-5, 5, (1, 6))

for name, m in [("A", A), ("A2", A2), ("B", B), ("C", C), ("D", D), ("R", R)]:
    put(name, m)
put("A*B", A @ B)
put("C*D", C @ D)
put("~A", A.T)
put("A+A2", A + A2)
put("A-A2", A - A2)
put("A*2.5", A * 2.5)
put("A/-4", A / -4)
put("-A", -A)
put("A&A2", np.hstack([A, A2]))
put("A|A2", np.vstack([A, A2]))
put("abs(A)", np.abs(A))
put("diff(A)", np.diff(A, axis=0))
put("diff(R)", np.diff(R, axis=1))
put("A(2:-1:0,1:2:3)", A[2::-1, 1:4:2])
put("A(0:-2,0:-1)", A[0:2, :])
put("A.row1", A[1:2, :])
put("A.col2", A[:, 2:3])

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "matrix_reference.txt")
with open(out, "w") as f:
    f.write("# made by make_matrix_reference.py (NumPy %s); do not edit\n" % np.__version__)
    f.write("\n".join(lines) + "\n")
