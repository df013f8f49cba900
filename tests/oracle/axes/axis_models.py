#!/usr/bin/python3
"""The linear models of the simulated default machine's X, Y and Z axes
(sim/ncsim.ini, sections System1.Axis1 to System1.Axis3) that the
frequency-response measurements are judged against, one line per axis.

Each axis's velocity loop is the model of ../speedgain/make_x_axis_response.py
taken with that axis's machine data and servo parameters (VGN1, VIA, the notch
filters and RNG2 as the machine file sets them): the PI velocity loop, the
notches at the servo rate (4500 Hz), the current command held for the period
and the first-order current loop one of its two steps a period late, the
two-mass plant with its viscous friction;
L is its own open loop. The joined view is what the engine's two bands see of
it and join, as ../bodescan/make_measured_view.py builds it (the slow band's
samples the mean over each hold). The machine response is the current-to-speed
chain of ../framebode/machine_response.py: its 0 dB crossing fc below the
anti-resonance and the total inertia Jm + Jl that FrameBode's 1 / (2 pi fc)
stands for.

None of these carries the Coulomb friction: they are the axes' linear models.

A second output, speedgain_tuned.txt, gives the same velocity loop at the
gain and first notch SpeedGain leaves on each axis (TUNED below): VGN1, FHz1,
SSF2, L's crossover and phase margin and the joined view's.

Output: axis_models.txt, a header, then per axis: name, L's crossover [Hz] and
phase margin [deg], the joined view's crossover [Hz] and phase margin [deg],
its resonance and anti-resonance [Hz], the machine response's crossing [Hz],
the total inertia [kg cm2], 1 / (2 pi fc) [kg cm2], the motor inertia [kg cm2],
the machine's anti-resonance and resonance [Hz], L's gain margin and the
joined view's [dB]. The velocity loop steps once per servo period, as the
drive reports it and as the engine samples, so band 0's view is L and the
gain margin a measurement reads is the loop's own.
Usage: /usr/bin/python3 axis_models.py [machine.ini]  (default: sim/ncsim.ini)
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
AXES = (("X", "System1.Axis1"), ("Y", "System1.Axis2"), ("Z", "System1.Axis3"))
KGM2_TO_KGCM2 = 1.0e4
# VGN1, FHz1 and SSF2 that SpeedGain leaves on X, Y and Z.
TUNED = ((180, 660, 0), (301, 720, 0), (220, 475, 0))


def load(relative, name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, "..", relative))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    machine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "sim", "ncsim.ini")
    loop = load(os.path.join("speedgain", "make_x_axis_response.py"), "velocity_loop")
    joined = load(os.path.join("bodescan", "make_measured_view.py"), "joined_view")
    frame = load(os.path.join("framebode", "machine_response.py"), "machine_response")
    lines = []
    for name, section in AXES:
        p = loop.parameters(loop.read_axis(machine, section), {})
        _, _, _, (cross, margin, res, anti, l_cross, l_margin, gm, l_gm) = joined.joined_view(loop, p)
        m = frame.read_axis(machine, section)
        fc, jtotal, _, m_anti = frame.features(m)
        lines.append("%s %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f" % (
            name, l_cross, l_margin, cross, margin, res, anti, fc, jtotal * KGM2_TO_KGCM2,
            KGM2_TO_KGCM2 / (2 * math.pi * fc), m["jm"] * KGM2_TO_KGCM2, m_anti, m["fr"], l_gm, gm))
    # The velocity loop at the gain and notch SpeedGain leaves on each axis
    # (measured at its largest excitation level on the simulated NC; the
    # test checks that the tuning left these).
    tuned = []
    for (name, section), (vgn1, fhz1, ssf2) in zip(AXES, TUNED):
        p = loop.parameters(loop.read_axis(machine, section), {"vgn1": vgn1, "fhz": [fhz1, 0, 0, 0], "ssf2": ssf2})
        _, _, _, (cross, margin, _, _, l_cross, l_margin, gm, l_gm) = joined.joined_view(loop, p)
        tuned.append("%s %d %d %d %.4f %.4f %.4f %.4f %.4f %.4f" % (name, vgn1, fhz1, ssf2, l_cross, l_margin, cross,
                                                                   margin, l_gm, gm))
    with open(os.path.join(HERE, "speedgain_tuned.txt"), "w", encoding="utf-8") as out:
        out.write("# axis VGN1 FHz1 SSF2 loop_crossover_hz loop_phase_margin_deg joined_crossover_hz "
                  "joined_phase_margin_deg loop_gain_margin_db joined_gain_margin_db\n")
        for line in tuned:
            out.write(line + "\n")
    for line in tuned:
        print(line)
    with open(os.path.join(HERE, "axis_models.txt"), "w", encoding="utf-8") as out:
        out.write("# axis loop_crossover_hz loop_phase_margin_deg joined_crossover_hz joined_phase_margin_deg "
                  "resonance_hz anti_resonance_hz machine_crossing_hz total_inertia_kgcm2 inverse_crossing_kgcm2 "
                  "motor_inertia_kgcm2 machine_anti_resonance_hz machine_resonance_hz loop_gain_margin_db "
                  "joined_gain_margin_db\n")
        for line in lines:
            out.write(line + "\n")
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
