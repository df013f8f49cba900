#!/usr/bin/python3
"""What a velocity-loop measurement of the simulated default machine's X axis
reports: the open loop the frequency-response engine derives from its two
bands, joined as the engine joins them, and the features read from it.

The loop model and the two band views are those of ../speedgain/
make_x_axis_response.py (the loop's own open loop L; band 0 with the command
held one servo period, band 1 with it held eight). The engine measures band 1
at an eighth of the base frequency r and joins the two bands around
c = r / 64 (lower r / 128, upper r / 32): below sqrt(c * lower) the response is
band 1's, above sqrt(c * upper) band 0's, and between the two, column k of the
n grid columns there is ((n - k) * band 1 + k * band 0) / n, gain and phase
alike. The grid is the identification's: 400 points spaced evenly in
log frequency from 10 to 2,250 Hz.

Why this and not L: the loop's own crossover (75.9 Hz; the first grid point
past it is 76.6 Hz) lies inside the band join, where the measurement sees band 1's view blended with band 0's. Band 1
compares the held command with the speed fed back at its sampling instants
only, so the open loop it derives reads some 2 dB below L there; no excitation
level or grid removes that, it is what the measurement method sees of this
loop. The crossover a measurement can report lies where this joined view falls
through 0 dB; L's values are kept in the output beside it.

Output: measured_view.txt: a header, a line of features, then one line per
frequency: f [Hz], gain [dB] and phase [deg] of the joined open loop.
Features: crossover [Hz] and phase margin [deg] of the joined view (zero
crossing and phase interpolated linearly in frequency between grid points),
the resonance (its highest local gain peak above the crossover) and the
anti-resonance (its lowest point between crossover and resonance), then L's
crossover and phase margin for reference.
Usage: /usr/bin/python3 make_measured_view.py [machine.ini]  (default: sim/ncsim.ini)
"""
import importlib.util
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
BASE_HZ = 4500.0
SLOW_DIVISOR = 8.0
GRID_POINTS = 400
BAND_MIN, BAND_MAX = 10.0, 2250.0


def load_loop_model():
    path = os.path.join(HERE, "..", "speedgain", "make_x_axis_response.py")
    spec = importlib.util.spec_from_file_location("x_axis_loop", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def unwrap_deg(values):
    return np.degrees(np.unwrap(np.radians(values)))


def zero_crossing(f, gain, phase):
    for i in range(1, len(f)):
        if gain[i - 1] > 0.0 >= gain[i]:
            t = gain[i - 1] / (gain[i - 1] - gain[i])
            cross = f[i - 1] + t * (f[i] - f[i - 1])
            at = phase[i - 1] + (cross - f[i - 1]) / (f[i] - f[i - 1]) * (phase[i] - phase[i - 1])
            return cross, at + 180.0
    raise ValueError("the gain never falls through 0 dB")


def gain_margin(f, gain, phase):
    """The smallest gain margin [dB] of a response, as the engine reads it:
    every crossing of -180 + 360 k by the phase is a phase crossing, the gain
    there interpolated linearly in frequency between grid points."""
    margins = []
    for i in range(1, len(f)):
        k0, k1 = math.floor((phase[i - 1] + 180.0) / 360.0), math.floor((phase[i] + 180.0) / 360.0)
        if k0 == k1:
            continue
        level = 360.0 * max(k0, k1) - 180.0
        t = (level - phase[i - 1]) / (phase[i] - phase[i - 1])
        margins.append(-(gain[i - 1] + t * (gain[i] - gain[i - 1])))
    if not margins:
        raise ValueError("the phase never crosses -180 deg")
    return min(margins)


def joined_view(model, p):
    """The joined open loop of an axis's parameters on the grid, its features
    (crossover, phase margin, resonance, anti-resonance), L's crossover and
    phase margin, and the gain margins of the joined view and of L."""
    h, closed, opened = model.substep_system(p)
    f = np.logspace(math.log10(BAND_MIN), math.log10(BAND_MAX), GRID_POINTS)

    loop = [model.response(*opened, np.exp(2j * math.pi * x * h)) for x in f]
    fast = [model.held_view(closed, h, 1, x) for x in f]
    slow = [model.held_view(closed, h, int(SLOW_DIVISOR), x) for x in f]
    db = lambda values: np.array([20 * math.log10(abs(v)) for v in values])
    deg = lambda values: unwrap_deg([math.degrees(np.angle(v)) for v in values])
    g_loop, p_loop = db(loop), deg(loop)
    g_fast, p_fast = db(fast), deg(fast)
    g_slow, p_slow = db(slow), deg(slow)

    slow_rate = BASE_HZ / SLOW_DIVISOR
    centre, lower, upper = slow_rate / 8, slow_rate / 16, slow_rate / 4
    a, b = math.sqrt(centre * lower), math.sqrt(centre * upper)
    # Both views start from the same phase branch at the join, so no turn is added.
    assert abs(np.interp(centre, f, p_slow) - np.interp(centre, f, p_fast)) < 180.0
    blend = [i for i in range(len(f)) if a < f[i] <= b]
    n = len(blend)
    gain = np.where(f <= a, g_slow, g_fast)
    phase = np.where(f <= a, p_slow, p_fast)
    for k, i in enumerate(blend):
        gain[i] = ((n - k) * g_slow[i] + k * g_fast[i]) / n
        phase[i] = ((n - k) * p_slow[i] + k * p_fast[i]) / n

    cross, margin = zero_crossing(f, gain, phase)
    loop_cross, loop_margin = zero_crossing(f, g_loop, p_loop)
    peaks = [i for i in range(1, len(f) - 1) if gain[i - 1] < gain[i] > gain[i + 1] and f[i] > cross]
    res = max(peaks, key=lambda i: gain[i])
    anti = min((i for i in range(res) if f[i] > cross), key=lambda i: gain[i])

    gains = (gain_margin(f, gain, phase), gain_margin(f, g_loop, p_loop))
    return f, gain, phase, (cross, margin, f[res], f[anti], loop_cross, loop_margin) + gains


def main():
    model = load_loop_model()
    machine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "sim", "ncsim.ini")
    p = model.parameters(model.read_axis(machine), {})
    f, gain, phase, (cross, margin, res_f, anti_f, loop_cross, loop_margin, gm, loop_gm) = joined_view(model, p)
    with open(os.path.join(HERE, "measured_view.txt"), "w") as out:
        out.write("# crossover[Hz] phase_margin[deg] resonance[Hz] anti_resonance[Hz] "
                  "loop_crossover[Hz] loop_phase_margin[deg]; then f[Hz] gain[dB] phase[deg]\n")
        out.write("%.6f %.6f %.6f %.6f %.6f %.6f\n" % (cross, margin, res_f, anti_f, loop_cross, loop_margin))
        for x, g, ph in zip(f, gain, phase):
            out.write("%.6f %.6f %.6f\n" % (x, g, ph))
    print("joined view: crossover %.2f Hz, phase margin %.2f deg, resonance %.2f Hz, anti-resonance %.2f Hz"
          % (cross, margin, res_f, anti_f))
    print("loop L:      crossover %.2f Hz, phase margin %.2f deg" % (loop_cross, loop_margin))


if __name__ == "__main__":
    main()
