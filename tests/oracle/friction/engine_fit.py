"""The frequency-response engine's identification, written from its
description, applied to a record shaped as the engine keeps it: what the
engine reports (its fit) for a given excitation and response record.

Per band (the record sampled at period T): three stages, the record itself
(factor 1) and the record low-pass filtered from rest and decimated by 2 and
by 4 (the engine's built-in filters); a stage whose Nyquist frequency does not
exceed the analysed range's minimum is skipped. Each stage is identified by an
ARX model of order 20 (output y(k) + a1 y(k-1) + ... + a20 y(k-20) = b1 u(k) +
... + b20 u(k-19), the equation error minimised in the least-squares sense, u
the record's row 0 and y its row 1) and evaluated at 400 frequencies spaced
evenly in log frequency over the analysed range, capped at the stage's
Nyquist frequency. The stages are joined from the
most decimated up, each onto the next: below a = sqrt(c l) the lower stage,
above b = sqrt(c u) the next, blended linearly in dB and degrees column by
column between (the lower stage's columns, the next stage's value interpolated
at each), after the lower stage's phase has been moved by whole turns to within
half a turn of the next one's at c. Stage records (c, l, u): band 0
(r/32, r/64, r/16) then (r/16, r/32, r/8); band 1 the same of o = r/8; the
bands joined the same way at (o/8, o/16, o/4).

Read from the joined response: the first 0 dB crossing (either way) and the
phase margin there (the phase plus 180 degrees), the gain margin (minus the
gain at each crossing of the phase through -180 degrees plus whole turns, the
smallest), and for the machine response the anti-resonances (the lowest point
between the start and the first peak more than 3 dB above its valleys) and the
largest crossing below the first one deeper than the threshold.
"""
import math

import numpy as np

ORDER = 20
POINTS = 400
DECIMATION = (1, 2, 4)
LOW_PASS = (
    ([1.0], [1.0]),
    ([0.01447798, 0.04198009, 0.08183998, 0.1098267, 0.1098267, 0.08183998, 0.04198009, 0.01447798],
     [1.0, -1.802373, 2.273462, -1.5846, 0.8052566, -0.2383892, 0.0463539, -0.003459998]),
    ([0.002522944, -0.004047837, 0.005520361, -0.001415263, -0.001415263, 0.005520361, -0.004047837,
      0.002522944],
     [1.0, -4.635224, 9.503496, -11.08917, 7.920984, -3.453347, 0.8490822, -0.09066032]),
)
PEAK_HEIGHT_DB = 3.0


def low_pass(b, a, x):
    """Direct-form filter from rest."""
    y = np.zeros(len(x))
    for n in range(len(x)):
        acc = sum(b[j] * x[n - j] for j in range(min(n + 1, len(b))))
        acc -= sum(a[k] * y[n - k] for k in range(1, min(n + 1, len(a))))
        y[n] = acc / a[0]
    return y


def arx(u, y, na=ORDER, nb=ORDER):
    """Least-squares ARX fit: denominator (1, a1..a_na), numerator (b1..b_nb), b1 at lag 0."""
    g = max(na, nb - 1)
    rows = [np.concatenate([-y[k - na:k][::-1], u[k - nb + 1:k + 1][::-1]]) for k in range(g, len(y))]
    phi = np.array(rows)
    theta = np.linalg.solve(phi.T @ phi, phi.T @ y[g:])
    return np.concatenate([[1.0], theta[:na]]), theta[na:]


def frequencies(fmin, fmax):
    return np.logspace(math.log10(2 * math.pi * fmin), math.log10(2 * math.pi * fmax), POINTS) / (2 * math.pi)


def stage_response(u, y, period, fmin, fmax):
    den, num = arx(u, y)
    f = frequencies(fmin, min(fmax, 0.5 / period))
    zinv = np.exp(-2j * math.pi * f * period)
    h = np.polyval(num[::-1], zinv) / np.polyval(den[::-1], zinv)
    phase = np.degrees(np.unwrap(np.angle(h)))
    if phase[0] > 0:
        phase -= 360.0
    return [f, 20 * np.log10(np.abs(h)), phase]


def value_at(curve, row, f):
    """The row's value where the frequency row reaches f, or None."""
    x = curve[0]
    for i in range(len(x) - 1):
        if x[i] == f:
            return curve[row][i]
        if x[i] < f < x[i + 1]:
            return curve[row][i] + (curve[row][i + 1] - curve[row][i]) / (x[i + 1] - x[i]) * (f - x[i])
    return curve[row][-1] if x[-1] == f else None


def join(lower, upper, record):
    """The lower-frequency piece joined with the next one up at record (c, l, u)."""
    c, lo, up = record
    a, b = math.sqrt(c * lo), math.sqrt(c * up)
    pm, pn = value_at(lower, 2, c), value_at(upper, 2, c)
    lower = [lower[0], lower[1], lower[2].copy()]
    if pm is not None and pn is not None:
        lower[2] += 360.0 * round((pn - pm) / 360.0)
    out = [[], [], []]
    low = lower[0] <= a
    for r in range(3):
        out[r].extend(lower[r][low])
    blend = np.where((lower[0] > a) & (lower[0] <= b))[0]
    n = len(blend)
    for k, i in enumerate(blend):
        f = lower[0][i]
        out[0].append(f)
        for r in (1, 2):
            v = value_at(upper, r, f)
            out[r].append(lower[r][i] if v is None else ((n - k) * lower[r][i] + k * v) / n)
    high = upper[0] > b
    for r in range(3):
        out[r].extend(upper[r][high])
    return [np.array(v) for v in out]


def band_response(record, period, base_hz, fmin, fmax):
    """One band's stages joined; base_hz is the band's own reference (r, or o = r/8)."""
    stages = []
    for factor, (b, a) in zip(DECIMATION, LOW_PASS):
        if 0.5 / (period * factor) <= fmin:
            stages.append(None)
            continue
        u, y = record
        if factor > 1:
            u, y = low_pass(b, a, u)[::factor], low_pass(b, a, y)[::factor]
        stages.append(stage_response(np.asarray(u, float), np.asarray(y, float), period * factor, fmin, fmax))
    merges = ((base_hz / 16, base_hz / 32, base_hz / 8), (base_hz / 32, base_hz / 64, base_hz / 16))
    merged = None
    for k in range(len(stages) - 1, -1, -1):
        if stages[k] is None:
            continue
        merged = stages[k] if merged is None else join(merged, stages[k], merges[k])
    return merged


def loop_response(records, base_hz, fmin, fmax):
    """The engine's joined response of one or two bands' records (fast band first)."""
    fast = band_response(records[0], 1.0 / base_hz, base_hz, fmin, fmax)
    if len(records) == 1:
        return fast
    o = base_hz / 8
    slow = band_response(records[1], 8.0 / base_hz, o, fmin, fmax)
    return join(slow, fast, (o / 8, o / 16, o / 4))


def crossings(response):
    """Every 0 dB crossing of the gain (either way) with its phase margin."""
    f, g, p = response
    out = []
    for i in range(len(f) - 1):
        if g[i] == 0 or (g[i] > 0) != (g[i + 1] > 0) and g[i + 1] != 0:
            t = 0.0 if g[i] == 0 else g[i] / (g[i] - g[i + 1])
            fc = f[i] + t * (f[i + 1] - f[i])
            phase = p[i] + (p[i + 1] - p[i]) / (f[i + 1] - f[i]) * (fc - f[i])
            out.append((fc, (phase + 180.0 + 180.0) % 360.0 - 180.0))
    return out


def gain_margin(response):
    f, g, p = response
    margins = []
    for i in range(len(f) - 1):
        k0, k1 = math.floor((p[i] + 180.0) / 360.0), math.floor((p[i + 1] + 180.0) / 360.0)
        if k0 != k1:
            level = 360.0 * max(k0, k1) - 180.0
            t = (level - p[i]) / (p[i + 1] - p[i])
            margins.append(-(g[i] + t * (g[i + 1] - g[i])))
    return min(margins)


def anti_resonances(response):
    """The engine's anti-resonances: the lowest point between consecutive
    anchors, the first column and each peak more than 3 dB above its valleys."""
    f, g = response[0], response[1]
    n = len(g)
    valleys = [0]
    for i in range(1, n - 1):
        if g[i - 1] > g[i] < g[i + 1] and (len(valleys) == 1 or g[valleys[-1]] > g[i]):
            valleys.append(i)
    valleys.append(n - 1)
    peaks = []
    for left, right in zip(valleys, valleys[1:]):
        tops = [k for k in range(left + 1, right - 1) if g[k - 1] < g[k] > g[k + 1]]
        if not tops:
            continue
        k = max(tops, key=lambda j: (g[j], -j))
        if g[right] > g[left]:
            height = g[k] - g[left]
        else:
            height = g[k] - (g[left] + (g[right] - g[left]) * (f[k] - f[left]) / (f[right] - f[left]))
        if height > PEAK_HEIGHT_DB:
            peaks.append(k)
    out, start = [], 0
    for peak in sorted(peaks):
        lowest = start
        i = start
        while i < n and f[i] < f[peak]:
            if g[i] < g[lowest]:
                lowest = i
            i += 1
        out.append((f[lowest], g[lowest]))
        start = peak
    return out


def machine_crossing(response, threshold_db):
    """The crossing the machine response's inertia is read from: the largest
    crossing below the first anti-resonance deeper than the threshold, or the
    first crossing when none is deep."""
    cs = [c for c, _ in crossings(response)]
    for fa, ga in anti_resonances(response):
        if ga >= threshold_db:
            continue
        below = [c for c in cs if c < fa]
        return max(below) if below else 0.0
    return cs[0]
