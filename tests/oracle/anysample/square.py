#!/usr/bin/python3
"""The square that the trajectory measurement test runs, and the graph range
the measurement must give it.

The program goes from the start point (0, 0) 20 mm along X, 20 mm along Y and
back, each side a straight G01 at F1000 with the acceleration before
interpolation (G61.1), so that the commanded path keeps to the sides. The
commanded track therefore lies on the square's four sides; its range on each
axis is the side's span, widened by a tenth of the span on either side.
"""
SIDE = 20.0  # mm
corners = [(0.0, 0.0), (SIDE, 0.0), (SIDE, SIDE), (0.0, SIDE)]
low, high = 0.0, SIDE
margin = (high - low) * 0.1
with open(__file__.replace(".py", ".txt"), "w") as out:
    out.write("side_mm %.6f\n" % SIDE)
    out.write("range_min_mm %.6f\n" % (low - margin))
    out.write("range_max_mm %.6f\n" % (high + margin))
print(corners, low - margin, high + margin)
