#!/usr/bin/python3
"""X's velocity loop on the simulated default machine judged as the
velocity-loop tuning judges it, at its starting VGN1 and with the notch the
tuning sets.

The loop is the model of ../speedgain/make_x_axis_response.py (PI loop,
notches, current loop with its delay, two-mass plant, from sim/ncsim.ini),
seen as a measurement sees it: the speed command held for one servo period,
the open loop derived as feedback / (command - feedback).

The tuning reads the open loop's features: the target peak (the highest local
maximum above 200 Hz standing more than 5 dB over its valleys), the gain
margin where the phase first crosses -180 degrees and the phase margin where
the gain first crosses 0 dB. KVT.ini's references: a gain margin of 6 dB, a
phase margin of 40 degrees, no peak above 0 dB. A peak that high gets a notch
of depth 0 at the notch-table entry below it.

Usage: /usr/bin/python3 tests/oracle/sim/velocity_loop.py > tests/oracle/sim/velocity_loop.txt
"""
import importlib.util
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
_spec = importlib.util.spec_from_file_location(
    "x_axis_model", os.path.join(HERE, "..", "speedgain", "make_x_axis_response.py"))
model = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(model)

NOTCH_TABLE = [100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 212, 225, 237, 250, 262, 275, 287,
               300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 530, 560, 600, 630, 660, 690, 720, 750, 800,
               850, 900, 950, 1000, 1125, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000, 2250]
GM_REF, PM_REF, PEAK_LIMIT = 6.0, 40.0, 0.0
PEAK_FLOOR_HZ, HEIGHT_FLOOR_DB = 200.0, 5.0


def measured_open_loop(freqs, overrides):
    axis = model.read_axis(os.path.join(ROOT, "sim", "ncsim.ini"))
    h, closed, _ = model.substep_system(model.parameters(axis, overrides))
    l = np.array([model.held_view(closed, h, 1, f) for f in freqs])
    gain = 20 * np.log10(np.abs(l))
    phase = np.degrees(np.unwrap(np.angle(l)))
    if phase[0] > 0:
        phase -= 360
    return gain, phase, model.parameters(axis, overrides)["vgn1"]


def features(freqs, gain, phase):
    """Target peak (frequency, gain, height), first gain margin, first phase margin and its crossover."""
    peak = None
    mins = [0] + [i for i in range(1, len(gain) - 1) if gain[i - 1] > gain[i] < gain[i + 1]] + [len(gain) - 1]
    for lo, hi in zip(mins, mins[1:]):
        inner = [k for k in range(lo + 1, hi - 1) if gain[k - 1] < gain[k] > gain[k + 1]]
        if not inner:
            continue
        k = max(inner, key=lambda i: gain[i])
        if gain[hi] > gain[lo]:
            height = gain[k] - gain[lo]
        else:
            height = gain[k] - (gain[lo] + (gain[hi] - gain[lo]) * (freqs[k] - freqs[lo]) / (freqs[hi] - freqs[lo]))
        if freqs[k] > PEAK_FLOOR_HZ and height > HEIGHT_FLOOR_DB and (peak is None or gain[k] > peak[1]):
            peak = (freqs[k], gain[k], height)
    gm = pm = fcross = None
    for i in range(len(freqs) - 1):
        if gm is None and (phase[i] + 180) * (phase[i + 1] + 180) < 0:
            f = freqs[i] + (freqs[i + 1] - freqs[i]) / (phase[i + 1] - phase[i]) * (-180 - phase[i])
            gm = -(gain[i] + (gain[i + 1] - gain[i]) / (freqs[i + 1] - freqs[i]) * (f - freqs[i]))
        if pm is None and gain[i] * gain[i + 1] < 0:
            f = freqs[i] + (freqs[i + 1] - freqs[i]) / (gain[i + 1] - gain[i]) * (-gain[i])
            pm = phase[i] + (phase[i + 1] - phase[i]) / (freqs[i + 1] - freqs[i]) * (f - freqs[i]) + 180
            fcross = f
    return peak, gm, pm, fcross


def main():
    freqs = np.logspace(math.log10(10), math.log10(2000), 400)
    gain, phase, vgn1 = measured_open_loop(freqs, {})
    peak, gm, pm, fc = features(freqs, gain, phase)
    notch = max(f for f in NOTCH_TABLE if f <= peak[0])
    ngain, nphase, _ = measured_open_loop(freqs, {"fhz": [notch, 0, 0, 0], "ssf2": 0})
    npeak, ngm, npm, nfc = features(freqs, ngain, nphase)
    print("# Open loop of X's velocity loop (sim/ncsim.ini) at VGN1 %d, from tests/oracle/sim/velocity_loop.py" % vgn1)
    print("# references: gain margin %g dB, phase margin %g deg, peak limit %g dB" % (GM_REF, PM_REF, PEAK_LIMIT))
    print("# without notch: peak %.1f Hz %.2f dB (height %.2f dB), gain margin %.2f dB, phase margin %.2f deg"
          " at %.1f Hz" % (peak[0], peak[1], peak[2], gm, pm, fc))
    violated = [n for n, bad in (("peak", peak[1] > PEAK_LIMIT), ("gain margin", gm < GM_REF),
                                 ("phase margin", pm < PM_REF)) if bad]
    print("# violated: %s" % (", ".join(violated) or "none"))
    print("# with notch %d Hz depth 0: peak %s, gain margin %.2f dB, phase margin %.2f deg at %.1f Hz"
          % (notch, "none" if npeak is None else "%.1f Hz %.2f dB" % (npeak[0], npeak[1]), ngm, npm, nfc))
    ok = (npeak is None or npeak[1] <= PEAK_LIMIT) and ngm >= GM_REF and npm >= PM_REF
    print("# with notch all references met: %s" % ("yes" if ok else "no"))
    print("notch %d" % notch)
    print("# frequency [Hz], gain [dB] and phase [deg] without the notch, then with it")
    for i, f in enumerate(freqs):
        print("%.4f %.4f %.3f %.4f %.3f" % (f, gain[i], phase[i], ngain[i], nphase[i]))


if __name__ == "__main__":
    main()
