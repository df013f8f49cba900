#!/usr/bin/python3
"""The default machine's X, Y and Z axes stepped in time as their drive runs
them, Coulomb friction included, and measured with the frequency-response
measurements' own excitation: what BodeScan, SpeedGain's last measurement and
FrameBode must read on the simulated NC.

The axis, from its section of the machine file (sim/ncsim.ini) and the drive's
documented behaviour (sim/README.md, "The drive's loop periods"), once per
servo period T = 1/4500 s:
- position loop: the droop against the position detector's count (RNG1
  thousand pulses per turn) times PGN1, with the lead from the zero PGN2 to
  the pole VQJC [rad/s] as a first-order filter of the droop, at the
  PGN1 15, PGN2 40 and VQJC 90 every frequency-response measurement holds
  while it excites the axis;
- velocity loop: the speed fed back as the speed detector's count (RNG2) over
  the period, a PI (proportional VGN1 / RNG2 x 0.4 A per rad/s, integral
  corner VIA / 10 rad/s), the notches at the servo rate (second-order
  sections of width 0.35, bilinear with the frequency pre-warped, as
  sim/README.md describes them), the limit at the
  amplifier's maximum current with the integrator held against it; the
  command so formed holds for the period;
- current loop: a first-order lag at CurrentLoopHz stepped twice per period on
  that command from the period's first step, with the current's noise
  (Noise % rms, own seeded generator);
- mechanics: motor and load on a spring-damper (ResonanceHz, SpringDamping),
  viscous friction on the load, stepped exactly over each current-loop step;
  on the load a constant gravity torque and the Coulomb friction, which turns
  towards its sliding value +-Coulomb exponentially over the load's travel
  (a third of FrictionDistance per e-fold), updated after each step.

The excitation is the drive's M-sequence: an 11-stage maximum-length shift
register (taps 11 and 9, start state 1), each bit held 2^g servo periods, the
sample taken every 2^g periods as the mean over them (g = 0 for the fast band,
3 for the slow band), added to the speed command (velocity loop) or to the
current command (machine response) with +-amplitude. The amplitude is the
measurement's gain in the drive's units: for the speed command
gain x DriveFactor / 65536 x RatedCurrent / 100 rad/s (the step whose
proportional current is gain x VLOOP_PROP_GAIN x DriveFactor / 65536 % of the
rated current), for the current command gain x DriveFactor / 65536 %. The
gains below are those the measurements chose on the simulated NC (at the
largest level; BodeScan's and SpeedGain's fidelity tests check them, and
FrameBode's are its amount 150 as a peak of 75 % of the rated current).

The response is estimated from the excitation by cross spectra (H1 with the
excitation as the reference): after one period of the sequence to settle, the
record is cut into whole periods of the sequence (2047 samples, four of them),
and at each grid frequency f the cross spectrum of a signal y with the
excitation is averaged over the periods and over the bins within f (1 +- 6 %):
G_y = sum conj(M) Y / sum |M|^2. The friction's distortion scatters single
bins by some 1 dB about the crossover; the average over neighbouring bins is
the estimate's smoothing. The velocity loop's open loop is
G_fb / (G_cmd - G_fb) (speed feedback over speed command minus feedback); the
machine response G_fb / G_torque (motor speed [rad/s] over the torque command
[Nm]). The grid is the identification's (400 points spaced evenly in log
frequency from 10 to 2,250 Hz); the two bands are joined as the engine joins
them (band 1 below sqrt(c l), band 0 above sqrt(c u), blended column by column
between, c, l, u = r/64, r/128, r/32, r = 4500 Hz).

Read from the joined open loop: the crossover (first fall through 0 dB) and
the phase margin there, the gain margin (the smallest over the phase's
crossings of -180 + 360 k); from the fast band above the join, averaged over
1 % only so as not to flatten the peaks, the resonance (highest local gain
peak) and the anti-resonance (lowest point below it). From the machine
response (both bands joined, as FrameBode measures it): its 0 dB crossing
below the anti-resonance, the inertia 1 / (2 pi fc) it stands for, and the
inertias the fast band's single bins' 0 dB crossings near it stand for (the
scatter of one record); the resonance and anti-resonance as the highest point
of the gain with the inertia's slope taken off and the lowest below it.

Beside that response of the axis, what the engine makes of its records: the
record it keeps is a band's first 2,048 samples from the excitation's start.
record_crossover_hz is the H1 of those records (the cross spectrum of the
loop's input, command minus feedback, with the feedback over the input's auto
spectrum, on the record's last whole period of the sequence, smoothed as
above, the bands joined); fit_* is what the engine's identification reports
from them (engine_fit.py): the crossover, phase margin and gain margin of the
velocity loop, FrameBode's crossing and inertia.

Every figure is computed for four frictions: the machine file's ("friction"),
none ("none": the linear loop, which meets ../axes/axis_models.txt within
0.8 % and 0.4 deg, and SpeedGain's loops within the same but on Y, whose
excitation at VGN1 301 reaches the current limit; FrameBode's Y crosses in the
slow band, which ../axes leaves out), half the Coulomb friction
("half") and the machine file's turning over 0.1 um instead of its distance
("sharp": the pre-sliding spring fifty times stiffer).

Output: velocity_loop.txt (the axes at the machine file's gains, as BodeScan
measures them), speedgain_tuned.txt (at the gains SpeedGain leaves), and
machine_response.txt (FrameBode). Each: a header, then per axis
and friction a line: axis, friction, the measurement's gain, then the figures
the header names. speedgain_tuned.txt has no resonance columns: with the notch
SpeedGain sets on the resonance no peak stands out to read.
Usage: /usr/bin/python3 axis_time_domain.py [machine.ini]  (default: sim/ncsim.ini)
"""
import configparser
import math
import os
import sys

import numpy as np
from scipy.linalg import expm

import engine_fit

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
SERVO_HZ = 4500.0
SUBSTEPS = 2                    # current-loop (and mechanics) steps per servo period
NOTCH_DAMPING = 0.35            # every notch's width (sim/README.md, "The drive's loop periods")
RIGID_RESONANCE_HZ = 4000.0     # a rigid load: a spring far above the loops
STAGES, TAP = 11, 9             # the M-sequence's register and its second tap
SEQUENCE = 2 ** STAGES - 1
SLOW_EXPONENT = 3               # the slow band holds each bit 2^3 servo periods
AVERAGED_PERIODS = 4            # periods of the sequence averaged after the first
RECORD_POINTS = 2048            # the record the engine keeps: its points from the excitation's start
PEAK_THRESHOLD_DB = -15.0       # FrameBode's anti-resonance threshold (the shipped KVT.ini)
GRID = np.logspace(1.0, math.log10(2250.0), 400)
KGM2_TO_KGCM2 = 1.0e4
AXES = (("X", "System1.Axis1"), ("Y", "System1.Axis2"), ("Z", "System1.Axis3"))
# The M-sequence gains the measurements chose on the simulated NC.
BODESCAN_GAIN = {"X": 3466, "Y": 13820, "Z": 1508}
# VGN1, FHz1, SSF2 and the gain of SpeedGain's last measurement on each axis.
SPEEDGAIN_TUNED = {"X": (180, 660, 0, 5777), "Y": (301, 720, 0, 4518), "Z": (220, 475, 0, 2545)}
FRAMEBODE_GAIN = {"X": 2400, "Y": 2400, "Z": 1200}
# The position loop every frequency-response measurement holds while it excites the axis.
HELD_PGN1, HELD_PGN2, HELD_VQJC = 15, 40, 90
SHARP_DISTANCE_MM = 0.0001


def read_axis(path, section):
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    ini.optionxform = str
    with open(path, encoding="utf-8") as f:
        ini.read_string(f.read())
    a = ini[section]
    sv = lambda n, d=0: int(a.get("SV%d" % n, d))
    return dict(
        jm=float(a["MotorInertia"]), jl=float(a["LoadInertia"]), fr=float(a["ResonanceHz"]),
        zeta=float(a["SpringDamping"]), rated=float(a["RatedCurrent"]), kt=float(a["TorqueConstant"]),
        imax=float(a["MaxCurrent"]), fcur=float(a["CurrentLoopHz"]), coulomb=float(a["Coulomb"]),
        viscous=float(a["Viscous"]), fdist=float(a["FrictionDistance"]), gravity=float(a.get("Gravity", 0)),
        noise=float(a.get("Noise", 0)), seed=int(a.get("Seed", 1)), factor=int(a.get("DriveFactor", 2048)),
        pc1=max(1, sv(1, 1)), pc2=max(1, sv(2, 1)), pgn1=sv(3, 33), pgn2=sv(4, 0), vgn1=sv(5, 180), via=sv(8, 1000),
        pit=max(1, sv(18, 10)), rng1=sv(19, 100), rng2=sv(20, 100), tof=np.int16(sv(32)).item(), ssf2=sv(33),
        ssf6=sv(83), fhz=[sv(38), sv(46), sv(87), sv(88)], vqjc=sv(57))


def mechanics(p, h):
    """Phi, motor-torque and load-torque columns of the two-mass plant over h."""
    jm, jl = p["jm"], p["jl"]
    fr = p["fr"] if p["fr"] > 0 else RIGID_RESONANCE_HZ
    k = (2 * math.pi * fr) ** 2 / (1 / jm + 1 / jl)
    zeta = p["zeta"] if p["fr"] > 0 else 0.7
    c = 2 * zeta * math.sqrt(k * jm * jl / (jm + jl))
    b = p["viscous"] * p["rated"] / 100.0 * p["kt"] / (1000.0 * 2 * math.pi / 60.0)
    m = np.zeros((6, 6))
    m[0, 1] = 1
    m[1, :5] = [-k / jm, -c / jm, k / jm, c / jm, 1 / jm]
    m[2, 3] = 1
    m[3, :4] = [k / jl, c / jl, -k / jl, -(c + b) / jl]
    m[3, 5] = 1 / jl
    e = expm(m * h)
    return e[:4, :4].tolist(), e[:4, 4].tolist(), e[:4, 5].tolist()


def notch(f, depth, t):
    centre = 0.0 if depth == 0 else 0.5 + depth * 0.0625
    kk = 2.0 / t
    w = kk * math.tan(math.pi * f * t)
    a0 = kk * kk + 2 * NOTCH_DAMPING * w * kk + w * w
    zn = centre * NOTCH_DAMPING
    return ((kk * kk + 2 * zn * w * kk + w * w) / a0, (2 * w * w - 2 * kk * kk) / a0,
            (kk * kk - 2 * zn * w * kk + w * w) / a0, (2 * w * w - 2 * kk * kk) / a0,
            (kk * kk - 2 * NOTCH_DAMPING * w * kk + w * w) / a0)


def msequence_bits():
    """One period of the 11-stage Galois register's output from state 1, +-1."""
    state, taps, bits = 1, (1 << (STAGES - 1)) | (1 << (TAP - 1)), []
    for _ in range(SEQUENCE):
        bit = state & 1
        state >>= 1
        if bit:
            state ^= taps
        bits.append(1.0 if bit else -1.0)
    return np.array(bits)


def run(p, point, amplitude, exponent):
    """The axis at rest excited by the M-sequence at `point` ("speed" [rad/s]
    or "current" [%]); the samples of speed command and feedback [rad/s] and of
    the torque command [Nm], each the mean over its 2^exponent periods, and the
    excitation's bit of each sample."""
    t = 1.0 / SERVO_HZ
    h = t / SUBSTEPS
    phi, gm, gl = mechanics(p, h)
    cur2nm = p["rated"] / 100.0 * p["kt"]
    to_pct = 100.0 / p["rated"]
    two_pi = 2 * math.pi
    mm_per_rad = p["pit"] * p["pc1"] / p["pc2"] / two_pi
    pos_pulses, speed_pulses = p["rng1"] * 1000.0, p["rng2"] * 1000.0
    kp = p["vgn1"] / p["rng2"] * 0.4
    ki = p["via"] / 10.0
    alpha = 1 - math.exp(-two_pi * p["fcur"] * h)
    lead = p["pgn2"] > 0 and p["vqjc"] > 0
    lead_alpha = 1 - math.exp(-p["vqjc"] * t)
    lead_ratio = p["vqjc"] / p["pgn2"] if lead else 1.0
    depths = [(p["ssf2"] >> 1) & 7, (p["ssf2"] >> 5) & 7, (p["ssf6"] >> 1) & 7, (p["ssf6"] >> 5) & 7]
    notches = [notch(f, d, t) for f, d in zip(p["fhz"], depths) if 0 < f < SERVO_HZ / 2]
    fc, d0 = p["coulomb"], max(1e-9, p["fdist"] / 3.0)
    rng = np.random.default_rng(1000 + p["seed"])

    hold = 1 << exponent
    bits = msequence_bits()
    samples = (1 + AVERAGED_PERIODS) * SEQUENCE
    noise = rng.standard_normal(samples * hold * SUBSTEPS) * p["noise"]

    # At rest, the integrator holding gravity less the torque offset.
    x = [0.0, 0.0, 0.0, 0.0]
    integ = (p["gravity"] - p["tof"]) / to_pct
    current = p["gravity"]
    friction = 0.0
    notch_state = [[integ * to_pct] * 4 for _ in notches]
    lead_state = 0.0
    angle_prev = math.floor(x[0] * speed_pulses / two_pi) * two_pi / speed_pulses
    out = np.zeros((3, samples))
    n = 0
    for s in range(samples):
        inj = amplitude * bits[s % SEQUENCE]
        acc_cmd = acc_fb = acc_tq = 0.0
        for _ in range(hold):
            fb_mm = math.floor(x[0] * pos_pulses / two_pi) * two_pi / pos_pulses * mm_per_rad
            e = -fb_mm
            if lead:
                lead_state += lead_alpha * (e - lead_state)
                pos_out = p["pgn1"] * (lead_ratio * e + (1 - lead_ratio) * lead_state)
            else:
                pos_out = p["pgn1"] * e
            w_ref = pos_out / mm_per_rad + (inj if point == "speed" else 0.0)
            q = math.floor(x[0] * speed_pulses / two_pi) * two_pi / speed_pulses
            w_fb = (q - angle_prev) / t
            angle_prev = q
            ev = w_ref - w_fb
            i = (kp * ev + integ) * to_pct
            for k, (b0, b1, b2, a1, a2) in enumerate(notches):
                x1, x2, y1, y2 = notch_state[k]
                y = b0 * i + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
                notch_state[k] = [i, x1, y, y1]
                i = y
            raw = i + p["tof"] + (inj if point == "current" else 0.0)
            i_cmd = min(max(raw, -p["imax"]), p["imax"])
            if raw == i_cmd or (ev > 0) != (raw > 0):
                integ += kp * ki * ev * t
            for _ in range(SUBSTEPS):
                current += alpha * (i_cmd - current) + noise[n]
                n += 1
                tm = current * cur2nm
                tl = -(friction + p["gravity"]) * cur2nm
                load_before = x[2]
                x = [phi[r][0] * x[0] + phi[r][1] * x[1] + phi[r][2] * x[2] + phi[r][3] * x[3] + gm[r] * tm + gl[r] * tl
                     for r in range(4)]
                if fc > 0:
                    d = (x[2] - load_before) * mm_per_rad
                    if d != 0:
                        target = fc if d > 0 else -fc
                        friction = target + (friction - target) * math.exp(-abs(d) / d0)
            acc_cmd += w_ref
            acc_fb += w_fb
            acc_tq += i_cmd * cur2nm
        out[:, s] = (acc_cmd / hold, acc_fb / hold, acc_tq / hold)
    return out, np.tile(bits, 1 + AVERAGED_PERIODS)


def cross_spectrum(reference, signal):
    """H1 of a signal against the excitation over whole periods of the
    sequence after the first: sum conj(M) Y / sum |M|^2 per bin."""
    m = reference[SEQUENCE:].reshape(AVERAGED_PERIODS, SEQUENCE)
    y = signal[SEQUENCE:].reshape(AVERAGED_PERIODS, SEQUENCE)
    fm, fy = np.fft.rfft(m, axis=1), np.fft.rfft(y, axis=1)
    return (np.conj(fm) * fy).sum(axis=0) / (np.abs(fm) ** 2).sum(axis=0)


# Half-width of the frequency smoothing of the cross spectra, relative: the
# friction's distortion scatters single bins by some 1 dB at the crossover.
SMOOTHING = 0.06
# The resonances are read over a narrower width: a wide smoothing would flatten
# the peaks and move them.
PEAK_SMOOTHING = 0.01


def smoothed(bins, spectrum, grid, width):
    """A band's cross spectrum taken to the grid: at each grid frequency f the
    mean over the bins within f (1 +- width), the nearest bin where none."""
    out = np.zeros(len(grid), dtype=complex)
    for i, f in enumerate(grid):
        near = (bins >= f * (1 - width)) & (bins <= f * (1 + width)) & (bins > 0)
        out[i] = spectrum[near].mean() if near.any() else spectrum[np.argmin(np.abs(bins - f))]
    return out


def gain_phase(response):
    return 20 * np.log10(np.abs(response)), np.degrees(np.unwrap(np.angle(response)))


def band(p, point, amplitude, exponent):
    """The bins of one band, the cross spectra of speed command, speed
    feedback and torque command against the excitation, and the record of the
    three as the engine keeps it (its first points from the excitation's start)."""
    record, bits = run(p, point, amplitude, exponent)
    bins = np.fft.rfftfreq(SEQUENCE, (1 << exponent) / SERVO_HZ)
    return bins, [cross_spectrum(bits, record[k]) for k in range(3)], record[:, :RECORD_POINTS]


def record_h1(x, y, exponent, width=SMOOTHING):
    """H1 of a record as the engine keeps it: the cross spectrum of its input x
    and output y over the auto spectrum of x, on the record's last whole period
    of the sequence, each grid frequency the bins within f (1 +- width)."""
    fx, fy = np.fft.rfft(x[-SEQUENCE:]), np.fft.rfft(y[-SEQUENCE:])
    bins = np.fft.rfftfreq(SEQUENCE, (1 << exponent) / SERVO_HZ)
    out = np.zeros(len(GRID), dtype=complex)
    for i, f in enumerate(GRID):
        near = (bins >= f * (1 - width)) & (bins <= f * (1 + width)) & (bins > 0)
        if not near.any():
            near = bins == bins[np.argmin(np.abs(bins - f))]
        out[i] = (np.conj(fx[near]) * fy[near]).sum() / (np.abs(fx[near]) ** 2).sum()
    return gain_phase(out)


def held(p):
    """The axis with its position loop as the measurements hold it."""
    return dict(p, pgn1=HELD_PGN1, pgn2=HELD_PGN2, vqjc=HELD_VQJC)


def join(slow, fast):
    """The engine's join of the slow band's and the fast band's views."""
    (g_slow, p_slow), (g_fast, p_fast) = slow, fast
    r = SERVO_HZ
    centre, lower, upper = r / 64, r / 128, r / 32
    a, b = math.sqrt(centre * lower), math.sqrt(centre * upper)
    # Both views on the same phase branch at the join.
    p_slow = p_slow + 360.0 * round((np.interp(centre, GRID, p_fast) - np.interp(centre, GRID, p_slow)) / 360.0)
    gain = np.where(GRID <= a, g_slow, g_fast)
    phase = np.where(GRID <= a, p_slow, p_fast)
    blend = [i for i in range(len(GRID)) if a < GRID[i] <= b]
    for k, i in enumerate(blend):
        gain[i] = ((len(blend) - k) * g_slow[i] + k * g_fast[i]) / len(blend)
        phase[i] = ((len(blend) - k) * p_slow[i] + k * p_fast[i]) / len(blend)
    return gain, phase


def zero_crossing(gain, phase, below=None):
    for i in range(1, len(GRID)):
        if below is not None and GRID[i] > below:
            break
        if gain[i - 1] > 0.0 >= gain[i]:
            t = gain[i - 1] / (gain[i - 1] - gain[i])
            f = GRID[i - 1] + t * (GRID[i] - GRID[i - 1])
            return f, phase[i - 1] + t * (phase[i] - phase[i - 1]) + 180.0
    raise ValueError("the gain never falls through 0 dB")


def gain_margin(gain, phase):
    margins = []
    for i in range(1, len(GRID)):
        k0, k1 = math.floor((phase[i - 1] + 180.0) / 360.0), math.floor((phase[i] + 180.0) / 360.0)
        if k0 != k1:
            level = 360.0 * max(k0, k1) - 180.0
            t = (level - phase[i - 1]) / (phase[i] - phase[i - 1])
            margins.append(-(gain[i - 1] + t * (gain[i] - gain[i - 1])))
    return min(margins)


def speed_amplitude(p, gain):
    """The speed step [rad/s] a gain adds to the speed command."""
    return gain * p["factor"] / 65536.0 * p["rated"] / 100.0


def velocity_loop(p, gain):
    """Crossover, phase margin, gain margin, resonance, anti-resonance of the
    joined open loop the measurement sees; the crossover of the H1 of the
    records as the engine keeps them (command minus feedback in, feedback out);
    and the crossover, phase margin and gain margin of the engine's fit to them."""
    exponents = (SLOW_EXPONENT, 0)
    bands = [band(held(p), "speed", speed_amplitude(p, gain), exponent) for exponent in exponents]

    def view(width):
        views = []
        for bins, (cmd, fb, _), _ in bands:
            cmd, fb = smoothed(bins, cmd, GRID, width), smoothed(bins, fb, GRID, width)
            views.append(gain_phase(fb / (cmd - fb)))
        return join(*views)

    gain_db, phase = view(SMOOTHING)
    cross, margin = zero_crossing(gain_db, phase)
    # The resonance and the anti-resonance from the fast band above the join,
    # where its bins lie dense enough to show the peaks as they stand.
    raw, _ = view(PEAK_SMOOTHING)
    top = math.sqrt(SERVO_HZ / 64 * SERVO_HZ / 32)
    above = [i for i in range(1, len(GRID) - 1) if GRID[i] > max(cross, top)]
    peaks = [i for i in above if raw[i - 1] < raw[i] > raw[i + 1]]
    res = max(peaks, key=lambda i: raw[i])
    # With a notch on the resonance (SpeedGain's loops) no peak stands out, and
    # these two say little.
    anti = min((i for i in above if i < res), key=lambda i: raw[i], default=res)

    records = [(rec[0] - rec[1], rec[1]) for _, _, rec in bands]
    h1 = join(*(record_h1(x, y, e) for (x, y), e in zip(records, exponents)))
    recorded, _ = zero_crossing(*h1)
    fit = engine_fit.loop_response(records[::-1], SERVO_HZ, GRID[0], GRID[-1])
    fit_cross, fit_margin = engine_fit.crossings(fit)[0]
    return (cross, margin, gain_margin(gain_db, phase), GRID[res], GRID[anti], recorded, fit_cross, fit_margin,
            engine_fit.gain_margin(fit))


def machine_response(p, gain):
    """FrameBode's view (current command in, motor speed out, both bands
    joined): the 0 dB crossing below the anti-resonance and the inertia it
    stands for [kg cm2]; the spread of the inertia the fast band's single bins'
    crossings near it stand for [kg cm2], the scatter of one record; the
    anti-resonance and the resonance [Hz]: the highest point of the gain with
    the inertia's slope taken off, above the first crossing, and the lowest
    below it; and the crossing and inertia of the engine's fit to the records."""
    bands = [band(held(p), "current", gain * p["factor"] / 65536.0, exponent) for exponent in (SLOW_EXPONENT, 0)]

    def view(width):
        return join(*(gain_phase(smoothed(bins, fb, GRID, width) / smoothed(bins, torque, GRID, width))
                      for bins, (_, fb, torque), _ in bands))

    flat = view(PEAK_SMOOTHING)[0] + 20 * np.log10(GRID)
    gain_db, phase = view(SMOOTHING)
    first, _ = zero_crossing(gain_db, phase)
    above = [i for i in range(len(GRID)) if GRID[i] > first]
    res = max(above, key=lambda i: flat[i])
    anti = min((i for i in above if i < res), key=lambda i: flat[i])
    cross, _ = zero_crossing(gain_db, phase, below=GRID[anti])
    bins, (_, fb, torque), _ = bands[1]
    raw_db = 20 * np.log10(np.maximum(np.abs(fb / torque), 1e-12))
    near = [bins[i] for i in range(1, len(bins)) if abs(bins[i] / cross - 1) < 2 * SMOOTHING and
            (raw_db[i] > 0) != (raw_db[i - 1] > 0)]
    inertia = lambda f: KGM2_TO_KGCM2 / (2 * math.pi * f)
    records = [(rec[2], rec[1]) for _, _, rec in bands[::-1]]
    fit = engine_fit.loop_response(records, SERVO_HZ, GRID[0], GRID[-1])
    fit_cross = engine_fit.machine_crossing(fit, PEAK_THRESHOLD_DB)
    return (cross, inertia(cross), inertia(max(near, default=cross)), inertia(min(near, default=cross)),
            GRID[anti], GRID[res], fit_cross, inertia(fit_cross))


def write(name, header, lines):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
        out.write(header + "\n")
        for line in lines:
            out.write(line + "\n")
            print(name, line)


def line(name, label, gain, figures):
    return " ".join([name, label, str(gain)] + ["%.4f" % v for v in figures])


def main():
    machine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "sim", "ncsim.ini")
    scan, tuned, frame = [], [], []
    for name, section in AXES:
        p = read_axis(machine, section)
        # The machine file's friction, none, half of its Coulomb friction, and
        # its friction turning over 0.1 um (the pre-sliding spring 50 times stiffer).
        cases = (("friction", p), ("none", dict(p, coulomb=0.0)), ("half", dict(p, coulomb=p["coulomb"] / 2)),
                 ("sharp", dict(p, fdist=SHARP_DISTANCE_MM)))
        vgn1, fhz1, ssf2, tuned_gain = SPEEDGAIN_TUNED[name]
        for label, q in cases:
            scan.append(line(name, label, BODESCAN_GAIN[name], velocity_loop(q, BODESCAN_GAIN[name])))
            qt = dict(q, vgn1=vgn1, fhz=[fhz1] + q["fhz"][1:], ssf2=ssf2)
            # With the notch on the resonance no peak stands out: the tuned loop has no resonance figures.
            figures = velocity_loop(qt, tuned_gain)
            tuned.append(line(name, label, tuned_gain, figures[:3] + figures[5:]))
            frame.append(line(name, label, FRAMEBODE_GAIN[name], machine_response(q, FRAMEBODE_GAIN[name])))
    fit_columns = "record_crossover_hz fit_crossover_hz fit_phase_margin_deg fit_gain_margin_db"
    write("velocity_loop.txt", "# axis friction gain crossover_hz phase_margin_deg gain_margin_db resonance_hz "
          "anti_resonance_hz " + fit_columns, scan)
    write("speedgain_tuned.txt", "# axis friction gain crossover_hz phase_margin_deg gain_margin_db " + fit_columns,
          tuned)
    write("machine_response.txt", "# axis friction gain crossing_hz inertia_kgcm2 inertia_low_kgcm2 "
          "inertia_high_kgcm2 anti_resonance_hz resonance_hz fit_crossing_hz fit_inertia_kgcm2",
          frame)


if __name__ == "__main__":
    main()
