#!/usr/bin/env python3
"""Reference vectors for libDriveMath's tests, computed with NumPy and SciPy.

Run by developers only; the output, reference.txt, is committed beside this
script. Every line is a name followed by numbers; flat matrices are written
in the library's layout (rows, cols, values row by row; a complex matrix has
negated counts and its imaginary parts after its real parts).

    python3 tests/oracle/drivemath/make_reference.py
"""
import os

import numpy as np
from scipy import signal

rng = np.random.default_rng(20240611)
lines = []


def put(name, values):
    values = np.asarray(values).ravel()
    lines.append(name + " " + " ".join(repr(float(v)) for v in values))


def flat(m):
    m = np.atleast_2d(np.asarray(m))
    r, c = m.shape
    if np.iscomplexobj(m):
        return [-r, -c] + list(m.real.ravel()) + list(m.imag.ravel())
    return [r, c] + list(m.ravel())


def col(v):
    return np.asarray(v).reshape(-1, 1)


def unwrap_deg(p):
    return np.unwrap(p, period=360.0)


def bode_rows(h, w):
    gain = 20 * np.log10(np.abs(h))
    phase = unwrap_deg(np.degrees(np.angle(h)))
    return np.vstack([gain, phase, w])


# --- windowed spectra -------------------------------------------------------
def record_window(window, n):
    i = np.arange(n)
    if window == 1:
        return np.hanning(n)
    if window == 2:
        return np.hamming(n)
    if window == 3:
        return np.hamming(n) * np.sinc(4 * i / (n - 1) - 2)
    return np.ones(n)


FACTOR = {0: 2.0, 1: 4.0, 2: 4.0, 3: 8.0}
for n in (64, 60, 97):
    dt = 0.002
    t = np.arange(n) * dt
    x = 1.5 + 2.0 * np.sin(2 * np.pi * 40 * t) + 0.3 * rng.standard_normal(n)
    put(f"fftwo.{n}.x", flat(x))
    for mode in (0, 1, 2, 10, 21, 32, 30):
        window, offset_mode = mode // 10, mode % 10
        if True:
            s = x.copy()
            if offset_mode == 1:
                s = s - 1.25
            elif offset_mode == 2:
                s = s - s.mean()
            X = np.fft.fft(s * record_window(window, n)) / n
            amplitude = FACTOR[window] * np.abs(X)
            # Bin k carries the frequency of bin k + 1.
            frequency = 2 * np.pi * (np.arange(n) + 1) / (n * dt)
            put(f"fftwo.{n}.mode{10 * window + offset_mode}", flat(np.vstack([amplitude, frequency])))


def centred_window(window, n):
    t = np.arange(n) + 1 - n // 2
    c = np.cos(2 * np.pi * t / n)
    if window == 1:
        return 0.5 + 0.5 * c
    if window == 2:
        return 0.54 + 0.46 * c
    if window == 3:
        v = 4 * np.pi * t / n
        return (0.54 + 0.46 * c) * np.sinc(v / np.pi)
    return np.ones(n)


for n in (100, 260):
    dt = 0.001
    x = np.cos(2 * np.pi * 50 * np.arange(n) * dt) + 0.1 * rng.standard_normal(n)
    put(f"fftwin.{n}.x", flat(x))
    length = n if n <= 256 else 2 ** int(np.floor(np.log2(n)))
    for window in range(4):
        s = x * centred_window(window, n)
        s = s - s.mean()
        X = np.fft.fft(s[:length])
        put(f"fftwin.{n}.mode{window}",
            flat(np.vstack([np.abs(X) / (n // 2), np.zeros(length),
                            2 * np.pi * (np.arange(length) + 1) / (length * dt), X.real, X.imag])))

for n in (2, 3, 6, 12, 97, 128, 360, 254):
    z = rng.standard_normal(n) + 1j * rng.standard_normal(n)
    put(f"dft.{n}.in", np.concatenate([z.real, z.imag]))
    X = np.fft.fft(z) / n
    put(f"dft.{n}.out", np.concatenate([X.real, X.imag]))
z = rng.standard_normal(12) + 1j * rng.standard_normal(12)
put("idft.12.in", np.concatenate([z.real, z.imag]))
X = np.fft.ifft(z[:8]) * 8
put("idft.12.out", np.concatenate([X.real, X.imag]))

# --- linear algebra ---------------------------------------------------------
A = rng.standard_normal((5, 5))
put("eig.A", flat(A))
put("eig.values", flat(col(np.linalg.eigvals(A).astype(complex))))

coefficients = np.array([2.0, -3.0, 0.5, 4.0, -1.0])
put("roots.coefficients", flat(coefficients))
put("roots.values", flat(col(np.roots(coefficients).astype(complex))))

# Two resonance pairs and a real pole, with rounding residue on the pairs.
r = np.array([-3 + 800j, -3 - 800j, -40 + 2500j, -40 - 2500j, -7.0])
noisy = r * (1 + np.array([1e-13, -2e-13, 3e-13, 1e-13, 0]))
put("poly.roots", flat(col(noisy)))
put("poly.coefficients", flat(np.real(np.poly(r))))

M = rng.standard_normal((4, 4))
put("inv.real", flat(M))
put("inv.real.result", flat(np.linalg.inv(M)))
Mc = rng.standard_normal((3, 3)) + 1j * rng.standard_normal((3, 3))
put("inv.complex", flat(Mc))
put("inv.complex.result", flat(np.linalg.inv(Mc)))

# --- polynomials and transfer functions -------------------------------------
p = np.array([1.0, -2.0, 0.5, 3.0])
xr = np.array([-1.5, 0.0, 0.7, 2.0])
xc = np.array([0.3 + 1.2j, -1.0 - 0.5j, 2.0 + 0j])
put("polyval.p", flat(p))
put("polyval.xr", flat(xr))
put("polyval.xr.result", flat(np.polyval(p, xr)))
put("polyval.xc", flat(xc))
put("polyval.xc.result", flat(np.polyval(p, xc)))

a = np.array([1.0, 2.0, -1.0])
b = np.array([0.5, 0.0, 3.0, 1.0])
put("conv.a", flat(a))
put("conv.b", flat(b))
put("conv.result", flat(np.convolve(a, b)))

fb, fa = signal.butter(3, 0.2)
fx = rng.standard_normal(50)
put("dfilter.b", flat(fb))
put("dfilter.a", flat(2.0 * fa))  # not normalised: the filter divides by a(0)
put("dfilter.x", flat(fx))
put("dfilter.y", flat(signal.lfilter(fb, 2.0 * fa, fx)))

num = np.array([2.0, 3.0, 1.0])
den = np.array([2.0, 5.0, 7.0, 4.0])
As, Bs, Cs, Ds = signal.tf2ss(num, den)
put("tf2ss.num", flat(num))
put("tf2ss.den", flat(den))
put("tf2ss.A", flat(As))
put("tf2ss.B", flat(Bs))
put("tf2ss.C", flat(Cs))
put("tf2ss.D", flat(Ds))

T = 0.001
cnum = np.array([0.0, 500.0, 2.0e5])
cden = np.array([1.0, 300.0, 4.0e5])
bz, az = signal.bilinear(cnum, cden, fs=1.0 / T)
put("bilinear.T", [T])
put("bilinear.num", flat(cnum))
put("bilinear.den", flat(cden))
put("bilinear.numd", flat(bz))
put("bilinear.dend", flat(az))

# --- state space ------------------------------------------------------------
A3 = np.array([[-2.0, 1.0, 0.0], [0.0, -3.0, 1.0], [-1.0, -4.0, -5.0]])
B3 = np.array([[0.0], [1.0], [2.0]])
C3 = np.array([[1.0, -1.0, 0.5]])
D3 = np.array([[0.25]])
Ts = 0.05
Ad, Bd, Cd, Dd, _ = signal.cont2discrete((A3, B3, C3, D3), Ts, method="bilinear")
put("c2d.T", [Ts])
put("c2d.A", flat(A3))
put("c2d.B", flat(B3))
put("c2d.C", flat(C3))
put("c2d.D", flat(D3))
put("c2d.Ad", flat(Ad))
put("c2d.Bd", flat(Bd))
put("c2d.Cd", flat(Cd))
put("c2d.Dd", flat(Dd))

w = np.logspace(-1, 2, 40)
H = np.array([(C3 @ np.linalg.solve(1j * wk * np.eye(3) - A3, B3))[0, 0] + D3[0, 0] for wk in w])
put("ssbode.w", flat(w))
put("ssbode.result", flat(bode_rows(H, w)))


# Two-mass mechanics (anti-resonance 300 rad/s, resonance 900 rad/s) with an
# integrator, discretised: the phase correction finds its pair.
def find_pairs(gain, freq, limit_hz):
    n = len(gain)
    valleys, peaks, pending = [], [], False
    k = 1
    while k <= n - 2 and (freq[k] <= 2 * np.pi * limit_hz or pending):
        if gain[k - 1] >= gain[k] and gain[k] < gain[k + 1]:
            valleys.append(k)
            pending = True
        if pending and gain[k - 1] <= gain[k] and gain[k] > gain[k + 1]:
            peaks.append(k)
            pending = False
        k += 1
    if pending:
        valleys.pop()
    assert len(valleys) == len(peaks)
    return [(v, p) for v, p in zip(valleys, peaks)
            if gain[p] - gain[v] > 2.0 and freq[p] / freq[v] > 1.01]


def correct_phase(gain, phase, freq, limit_hz):
    phase = phase.copy()
    for v, p in find_pairs(gain, freq, limit_hz):
        r = v - 5 if v - 5 >= 0 else v  # element indices here, positions minus 2
        if phase[r] - phase[p] > 180:
            phase[v:] += 360
    phase[phase > 135] -= 360
    return phase


wa, wr = 300.0, 900.0
mech_num = np.array([1.0 / wa**2, 0.02 / wa, 1.0]) * 1000.0
mech_den = np.polymul([1.0 / wr**2, 0.02 / wr, 1.0], [1.0, 0.0])
Am, Bm, Cm, Dm = signal.tf2ss(mech_num, mech_den)
Td = 0.0002
Amd, Bmd, Cmd, Dmd, _ = signal.cont2discrete((Am, Bm, Cm, Dm), Td, method="bilinear")
wd = np.logspace(1, np.log10(0.9 * np.pi / Td), 300)
zd = np.exp(1j * wd * Td)
Hd = np.array([(Cmd @ np.linalg.solve(zk * np.eye(3) - Amd, Bmd))[0, 0] + Dmd[0, 0] for zk in zd])
rows = bode_rows(Hd, wd)
rows[1] = correct_phase(rows[0], rows[1], wd, 1.0 / (4 * Td))
# The library keeps T in the output matrix; the response is the same.
put("ssdbode.T", [Td])
put("ssdbode.A", flat(Amd))
put("ssdbode.B", flat(Bmd / Td))
put("ssdbode.C", flat(Cmd * Td))
put("ssdbode.D", flat(Dmd))
put("ssdbode.w", flat(wd))
put("ssdbode.result", flat(rows))

# --- frequency responses ----------------------------------------------------
bnum = np.array([10.0, 200.0])
bden = np.array([1.0, 12.0, 120.0, 400.0])
wb = np.logspace(-1, 3, 50)
_, Hb = signal.freqs(bnum, bden, worN=wb)
put("bode.num", flat(bnum))
put("bode.den", flat(bden))
put("bode.result", flat(bode_rows(Hb, wb)))

Tz = 0.001
zb, za = signal.bilinear(bnum, bden, fs=1.0 / Tz)
# dbode from 10^0 to 10^4 is capped at pi / T.
wz = np.logspace(0, np.log10(np.pi / Tz), 60)
_, Hz = signal.freqz(zb, za, worN=wz * Tz)
put("dbode.T", [Tz])
put("dbode.num", flat(zb))
put("dbode.den", flat(za))
put("dbode.result", flat(bode_rows(Hz, wz)))


def unwrap_phase(p, f, limit):
    p = p.copy()
    if p[0] > 222.5:
        p -= 360
    if p[0] < -222.5:
        p += 360
    for i in range(1, len(p)):
        if p[i] - p[i - 1] > 180:
            p[i:] -= 360
        elif p[i] - p[i - 1] < -180:
            p[i:] += 360
    for i in range(len(p)):
        if f[i] < limit:
            if p[i] > 135:
                p[i:] -= 360
            elif p[i] < -225:
                p[i:] += 360
    return p


wf = np.logspace(1, 4, 80)
_, H1 = signal.freqs([2000.0], [1.0, 30.0, 0.0], worN=wf)
_, H2 = signal.freqs([1.0, 50.0], [1.0, 400.0], worN=wf)
g1, p1 = 20 * np.log10(np.abs(H1)), np.degrees(np.angle(H1))
g2, p2 = 20 * np.log10(np.abs(H2)), np.degrees(np.angle(H2))
for name, value in (("g1", g1), ("p1", p1), ("g2", g2), ("p2", p2), ("f", wf)):
    put(f"synthesis.{name}", flat(value))
limit = 200 * np.pi
Hs = H1 * H2
put("synthesis.serial", flat(np.vstack([20 * np.log10(np.abs(Hs)),
                                         unwrap_phase(np.degrees(np.angle(Hs)), wf, limit), wf])))
Hf = H1 / (1 + H1 * H2)
put("synthesis.feedback", flat(np.vstack([20 * np.log10(np.abs(Hf)),
                                           unwrap_phase(np.degrees(np.angle(Hf)), wf, limit), wf])))

# --- ARX identification -----------------------------------------------------
def arx_lstsq(y, u, na, nb):
    g = max(na, nb - 1)
    rows = []
    for k in range(g, len(y)):
        rows.append([-y[k - i] for i in range(1, na + 1)] + [u[k - i] for i in range(nb)])
    theta = np.linalg.lstsq(np.array(rows), y[g:], rcond=None)[0]
    num = np.zeros(g + 1)
    den = np.zeros(g + 1)
    num[:nb] = theta[na:]
    den[0] = 1.0
    den[1:na + 1] = theta[:na]
    return np.vstack([num, den])


ua = rng.standard_normal(400)
ya = signal.lfilter([0.4, 0.25, -0.1], [1.0, -1.2, 0.5], ua) + 0.01 * rng.standard_normal(400)
put("arx.u", flat(ua))
put("arx.y", flat(col(ya)))  # a column: either orientation is a record
put("arx.2.3", flat(arx_lstsq(ya, ua, 2, 3)))
put("arx.4.2", flat(arx_lstsq(ya, ua, 4, 2)))
put("arx.8.3", flat(arx_lstsq(ya, ua, 8, 3)))
put("arx.6.9", flat(arx_lstsq(ya, ua, 6, 9)))


# --- loop models --------------------------------------------------------------
Tl = 0.0002
wl = np.logspace(1.5, np.log10(0.9 * np.pi / Tl), 120)
_, Hp = signal.freqs(mech_num, mech_den, worN=wl)
gp, pp = 20 * np.log10(np.abs(Hp)), np.degrees(np.angle(Hp))
put("loop.T", [Tl])
put("loop.g", flat(gp))
put("loop.p", flat(pp))
put("loop.f", flat(wl))
k1, ti, k2 = 0.8, 5.0, 0.05
c0 = k2 * k1 * (1 + 1000 * Tl / ti)
zl = np.exp(1j * wl * Tl)
Cz = (c0 * zl - k1 * k2) / (zl - 1)
L = Cz * Hp
put("loop.k", [k1, ti, k2])
put("loop.open", flat(np.vstack([20 * np.log10(np.abs(L)),
                                  unwrap_phase(np.degrees(np.angle(L)), wl, limit), wl])))
Hc = L / (1 + L / zl)
put("loop.closed", flat(np.vstack([20 * np.log10(np.abs(Hc)),
                                    unwrap_phase(np.degrees(np.angle(Hc)), wl, limit), wl])))

# Notch and low-pass: the analogue prototypes, pre-warped at the notch.
for fc, T, zd, zn in ((1000.0, 0.0001, 1.25, 0.5), (150.0, 0.00025, 2.75, 0.0)):
    wa_ = 2 / T * np.tan(np.pi * fc * T)
    bz, az = signal.bilinear([1, 2 * zn * wa_, wa_ ** 2], [1, 2 * zd * wa_, wa_ ** 2], fs=1 / T)
    put(f"notch.{fc:g}", list(bz) + list(az))

# --- synthetic records -------------------------------------------------------
# Motor speed per torque of a two-mass axis: anti-resonance 150 Hz, resonance
# 250 Hz, a slow pole at 2 Hz. Excited by an M-sequence held over each
# sampling period, and sampled with a little measurement noise.
wa2, wr2, zeta2, w02 = 2 * np.pi * 150, 2 * np.pi * 250, 0.03, 2 * np.pi * 2
two_mass_num = np.array([1.0, 2 * zeta2 * wa2, wa2 ** 2]) * (wr2 ** 2 / wa2 ** 2) * 400.0
two_mass_den = np.polymul([1.0, w02], [1.0, 2 * zeta2 * wr2, wr2 ** 2])


def mseq(n, seed):
    state = np.array([(seed >> i) & 1 for i in range(11)])
    bits = signal.max_len_seq(11, state=state)[0]
    return (2.0 * bits[:n] - 1.0)


def sampled(num, den, period, u, noise):
    bz, az, _ = signal.cont2discrete((num, den), period, method="zoh")
    y = signal.lfilter(np.ravel(bz), az, u)
    return y + noise * np.std(y) * rng.standard_normal(len(u))


for name, n, period in (("1", 512, 64 / 9000), ("2", 1024, 8 / 9000), ("3", 1024, 1 / 9000)):
    u = mseq(n, 3 + int(name))
    put(f"twomass.x{name}", flat(u))
    put(f"twomass.y{name}", flat(sampled(two_mass_num, two_mass_den, period, u, 1e-4)))
d_grid = 400
w_grid = np.logspace(np.log10(0.6283185307179586), np.log10(28274.333885135573), d_grid)
# What the records hold where each is used: down to pi / (24T) the system
# sampled at T, down to pi / (192T) the system sampled at 8T (the zeros of a
# sampled system move), below that the system sampled at 64T.
_, Htm = signal.freqs(two_mass_num, two_mass_den, worN=w_grid)
put("twomass.gain.continuous", flat(20 * np.log10(np.abs(Htm))))
for period, lower in ((64 / 9000, 0.0), (8 / 9000, np.pi / (192 / 9000)),
                      (1 / 9000, np.pi / (24 / 9000))):
    bz, az, _ = signal.cont2discrete((two_mass_num, two_mass_den), period, method="zoh")
    _, Hz_ = signal.freqz(np.ravel(bz), az, worN=w_grid * period)
    Htm = np.where(w_grid >= lower, Hz_, Htm)
gtm = 20 * np.log10(np.abs(Htm))
band = (w_grid > 600) & (w_grid < 2500)
idx = np.nonzero(band)[0]
put("twomass.grid", flat(w_grid))
put("twomass.valley", [w_grid[idx[np.argmin(gtm[idx])]]])
put("twomass.peak", [w_grid[idx[np.argmax(gtm[idx])]]])
put("twomass.gain", flat(gtm))

# A current loop: a first-order lag at 400 Hz behind one sample of 1/30000 s,
# records at T, 2T and 4T; the input held over each record's own period.
Tc = 1 / 30000
wc = 2 * np.pi * 400
bc, ac, _ = signal.cont2discrete(([wc], [1.0, wc]), Tc, method="zoh")
bc = np.concatenate([[0.0], np.ravel(bc)])  # the transport delay of one sample
for name, hold in (("1", 4), ("2", 2), ("3", 1), ("8", 8)):
    n = {"1": 512, "8": 256}.get(name, 1024)
    u = mseq(n, 7 + int(name))
    fine = np.repeat(u, hold)
    y = signal.lfilter(bc, np.concatenate([ac, [0.0]]), fine)[::hold]
    put(f"iloop.x{name}", flat(u))
    put(f"iloop.y{name}", flat(y + 1e-5 * rng.standard_normal(n)))
# Where the sampled lag b z^-2 / (1 - a z^-1) falls to -3 dB, and where the
# open loop behind it (the delay taken out), b / (z - 1), crosses 0 dB.
a_c = np.exp(-wc * Tc)
b_c = 1 - a_c
w_fine = np.linspace(100, 20000, 400000)
closed_gain = np.abs(b_c / (np.exp(1j * w_fine * Tc) - a_c))
put("iloop.bandwidth", [w_fine[np.argmin(np.abs(20 * np.log10(closed_gain) + 3))]])
put("iloop.crossover", [2 * np.arcsin(b_c / 2) / Tc])
# The open loop seen from the loop error x - y, delay included:
# b z^-2 / (1 - a z^-1 - b z^-2).
zf = np.exp(1j * w_fine * Tc)
open_gain = np.abs(b_c / (zf ** 2 - a_c * zf - b_c))
put("iloop.error.crossover", [w_fine[np.argmin(np.abs(20 * np.log10(open_gain)))]])

# --- servo-axis simulation -----------------------------------------------------
# The command model filter, four integrators with stage gains C0 and
# C0 * (D0, D1, D2): its speed response to a step of the speed command.
C0, D0, D1, D2 = 60.0, 4.0, 8.0, 16.0
F1, F2, F3 = C0 * D0, C0 * D1, C0 * D2
model_den = [1.0, F3, F3 * F2, F3 * F2 * F1, F3 * F2 * F1 * C0]
t_sim = np.arange(1, 1501) * 0.00011
_, step_response = signal.step(([F3 * F2 * F1 * C0], model_den), T=t_sim)
put("sim.model_step", step_response)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "reference.txt"), "w") as f:
    f.write("# made by make_reference.py (NumPy %s, SciPy); do not edit\n" % np.__version__)
    f.write("\n".join(lines) + "\n")
