#!/usr/bin/python3
"""Open loop of the simulated X axis's velocity loop, from the plant model.

The model, as the simulator documents it: the velocity loop runs at two
sub-steps h per servo period T (T = 1/4500 s); a PI controller with the
proportional gain VGN1 / RNG2 x 0.4 [A per rad/s] and the integral corner
VIA / 10 [rad/s], its integrator updated after use; notch filters (bilinear,
pre-warped, damping 0.35, depth 0 a full notch); one sub-step of delay and a
first-order current loop; a two-mass plant (motor, spring-damper, load with
viscous friction) under a zero-order hold; speed as the difference of two
motor angles over h. The speed command is held over the servo period and the
speed feedback read once per period, so the response from command to
feedback is that of the loop lifted to T.

The tuning measures the open loop as feedback / (command - feedback) and
reads its features: the resonance peak (a local maximum above 200 Hz standing
more than 5 dB over its valleys), the gain margin where the phase crosses
-180 degrees and the phase margin where the gain crosses 0 dB. Its references
are a gain margin of 6 dB, a phase margin of 40 degrees and no peak above
0 dB. This script shows that X violates them at its starting VGN1 and meets
them with the notch the tuning sets (the notch-table entry below the peak,
depth 0), and writes both responses for the simulator's test.

Run: /usr/bin/python3 tests/oracle/sim/velocity_loop.py > tests/oracle/sim/velocity_loop.txt
"""
import numpy as np
from scipy.signal import cont2discrete

T = 1.0 / 4500
H = T / 2

# Axis X of sim/ncsim.ini.
X = dict(jm=0.0006, jl=0.0009, fr=650.0, zeta=0.03, rated=10.0, kt=1.0, fc=1500.0,
         viscous=2.0, vgn1=180, rng2=100, via=1000)
NOTCH_TABLE = [100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 212, 225, 237, 250, 262, 275, 287,
               300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 530, 560, 600, 630, 660, 690, 720, 750, 800,
               850, 900, 950, 1000, 1125, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000, 2250]
GM_REF, PM_REF, PEAK_LIMIT = 6.0, 40.0, 0.0
PEAK_FLOOR_HZ, HEIGHT_FLOOR_DB = 200.0, 5.0


def mechanics(p):
    """Two-mass plant, states (motor angle, motor speed, load angle, load speed), input motor torque."""
    jm, jl = p['jm'], p['jl']
    wr = 2 * np.pi * p['fr']
    k = wr ** 2 / (1 / jm + 1 / jl)
    c = 2 * p['zeta'] * np.sqrt(k * jm * jl / (jm + jl))
    b = p['viscous'] * p['rated'] / 100 * p['kt'] / (1000 * 2 * np.pi / 60)
    a = np.array([[0, 1, 0, 0],
                  [-k / jm, -c / jm, k / jm, c / jm],
                  [0, 0, 0, 1],
                  [k / jl, c / jl, -k / jl, -(c + b) / jl]])
    bm = np.array([[0], [1 / jm], [0], [0]])
    ad, bd, *_ = cont2discrete((a, bm, np.eye(4), np.zeros((4, 1))), H, method='zoh')
    return ad, bd[:, 0]


def notch_coefficients(f0, depth_centre):
    k = 2 / H
    w = k * np.tan(np.pi * f0 * H)
    zd, zn = 0.35, depth_centre * 0.35
    a0 = k * k + 2 * zd * w * k + w * w
    b = np.array([k * k + 2 * zn * w * k + w * w, 2 * w * w - 2 * k * k, k * k - 2 * zn * w * k + w * w]) / a0
    a = np.array([1.0, (2 * w * w - 2 * k * k) / a0, (k * k - 2 * zd * w * k + w * w) / a0])
    return b, a


def substep_loop(p, notch_hz=0, vgn1=None):
    """The velocity loop at the sub-step: x+ = A x + B w_ref, speed feedback = C x + D w_ref.

    State: mechanics (4), previous motor angle, integrator [A], notch input u1 u2 and output y1 y2 [%],
    current [%], delayed current command [%].
    """
    ad, bd = mechanics(p)
    kp = (vgn1 if vgn1 is not None else p['vgn1']) / p['rng2'] * 0.4
    wi = p['via'] / 10
    to_pct = 100 / p['rated']
    nm_per_pct = p['rated'] / 100 * p['kt']
    alpha = 1 - np.exp(-2 * np.pi * p['fc'] * H)
    if notch_hz:
        nb, na = notch_coefficients(notch_hz, 0.0)
    else:
        nb, na = np.array([1.0, 0, 0]), np.array([1.0, 0, 0])
    n = 12
    ix = dict(m=0, prev=4, integ=5, u1=6, u2=7, y1=8, y2=9, cur=10, dly=11)
    # Row vectors of the signals in terms of (state, w_ref).
    wfb = np.zeros(n + 1)
    wfb[0] = 1 / H
    wfb[ix['prev']] = -1 / H
    ev = -wfb.copy()
    ev[n] += 1
    u = kp * to_pct * ev
    u[ix['integ']] += to_pct
    y = nb[0] * u
    y[ix['u1']] += nb[1]
    y[ix['u2']] += nb[2]
    y[ix['y1']] -= na[1]
    y[ix['y2']] -= na[2]
    cur_new = np.zeros(n + 1)
    cur_new[ix['cur']] = 1 - alpha
    cur_new[ix['dly']] = alpha
    nxt = np.zeros((n, n + 1))
    nxt[0:4, 0:4] = ad
    nxt[0:4, :] += np.outer(bd, cur_new * nm_per_pct)
    nxt[ix['prev'], 0] = 1
    nxt[ix['integ'], :] = kp * wi * H * ev
    nxt[ix['integ'], ix['integ']] += 1
    nxt[ix['u1'], :] = u
    nxt[ix['u2'], ix['u1']] = 1
    nxt[ix['y1'], :] = y
    nxt[ix['y2'], ix['y1']] = 1
    nxt[ix['cur'], :] = cur_new
    nxt[ix['dly'], :] = y
    return nxt[:, :n], nxt[:, n], wfb[:n], wfb[n]


def open_loop(freqs, p, notch_hz=0, vgn1=None):
    """Feedback / (command - feedback) of the loop lifted to the servo period."""
    a, b, c, d = substep_loop(p, notch_hz, vgn1)
    # Over one period the command is held; the feedback is the one of the second sub-step.
    a2 = a @ a
    b2 = a @ b + b
    c2, d2 = c @ a, c @ b + d
    out = []
    eye = np.eye(a.shape[0])
    for f in freqs:
        z = np.exp(2j * np.pi * f * T)
        t = c2 @ np.linalg.solve(z * eye - a2, b2) + d2
        out.append(t / (1 - t))
    return np.array(out)


def gain_phase(l):
    gain = 20 * np.log10(np.abs(l))
    phase = np.degrees(np.unwrap(np.angle(l)))
    if phase[0] > 0:
        phase -= 360
    return gain, phase


def features(freqs, gain, phase):
    """The features the tuning judges: target peak, first gain margin, first phase margin."""
    peak = None
    # Valleys and peaks as the engine finds them: the highest local maximum between two local minima.
    mins = [0] + [i for i in range(1, len(gain) - 1) if gain[i - 1] > gain[i] < gain[i + 1]] + [len(gain) - 1]
    for lo, hi in zip(mins, mins[1:]):
        inner = [k for k in range(lo + 1, hi - 1) if gain[k - 1] < gain[k] > gain[k + 1]]
        if not inner:
            continue
        k = max(inner, key=lambda i: gain[i])
        if gain[hi] > gain[lo]:
            height = gain[k] - gain[lo]
        else:
            line = gain[lo] + (gain[hi] - gain[lo]) * (freqs[k] - freqs[lo]) / (freqs[hi] - freqs[lo])
            height = gain[k] - line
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


def notch_for(peak_hz):
    return max(f for f in NOTCH_TABLE if f <= peak_hz)


def main():
    freqs = np.logspace(np.log10(10), np.log10(2000), 400)
    plain = gain_phase(open_loop(freqs, X))
    peak, gm, pm, fc = features(freqs, *plain)
    notch = notch_for(peak[0])
    notched = gain_phase(open_loop(freqs, X, notch))
    npeak, ngm, npm, nfc = features(freqs, *notched)
    print('# Open loop of the velocity loop of X (sim/ncsim.ini) at VGN1 %d, from tests/oracle/sim/velocity_loop.py'
          % X['vgn1'])
    print('# references: gain margin %g dB, phase margin %g deg, peak limit %g dB' % (GM_REF, PM_REF, PEAK_LIMIT))
    print('# without notch: peak %.1f Hz %.2f dB (height %.2f dB), gain margin %.2f dB, phase margin %.2f deg'
          ' at %.1f Hz' % (peak[0], peak[1], peak[2], gm, pm, fc))
    print('# violated: %s' % ', '.join(n for n, bad in (('peak', peak[1] > PEAK_LIMIT), ('gain margin', gm < GM_REF),
                                                        ('phase margin', pm < PM_REF)) if bad))
    print('# with notch %d Hz depth 0: peak %s, gain margin %.2f dB, phase margin %.2f deg at %.1f Hz'
          % (notch, 'none' if npeak is None else '%.1f Hz %.2f dB' % (npeak[0], npeak[1]), ngm, npm, nfc))
    ok = (npeak is None or npeak[1] <= PEAK_LIMIT) and ngm >= GM_REF and npm >= PM_REF
    print('# with notch all references met: %s' % ('yes' if ok else 'no'))
    print('notch %d' % notch)
    print('features_plain %.3f %.3f %.3f %.3f %.3f' % (peak[0], peak[1], gm, pm, fc))
    print('features_notch %.3f %.3f %.3f' % (ngm, npm, nfc))
    print('# frequency [Hz], gain [dB] and phase [deg] without the notch, then with it')
    for i, f in enumerate(freqs):
        print('%.4f %.4f %.3f %.4f %.3f' % (f, plain[0][i], plain[1][i], notched[0][i], notched[1][i]))


if __name__ == '__main__':
    main()
