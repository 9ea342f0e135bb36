#!/usr/bin/env python3
"""Writes filter_response_reference.csv: the response of about twenty filter sections at eight
frequencies, in dB and in the plot's phase convention (the angle of H(e^-jw), in (-pi, pi]).

Butterworth 12/18/24 and Linkwitz-Riley 12/24 are designed here on their own: the analog
Butterworth prototype of order 2, 3 or 4 (orders 1 and 2 squared for Linkwitz-Riley) taken to
48 kHz by the bilinear transform, pre-warped to the section's frequency. The other types are
transcribed from the coefficient tables the plot uses, after the script has checked closed forms
of them (PEQ centre gain exactly G, the shelves' gains at 0 Hz and at 24 kHz, all-pass magnitude
1). Plain Python (cmath), run by hand: python3 filter_response_reference.py > the .csv.
"""
import cmath
import math
import sys

FS = 48000.0


def evaluate(b, a, f):
    """H at z = e^-jw: the sine terms added, as the plot evaluates a section."""
    zinv = cmath.exp(1j * 2 * math.pi * f / FS)
    num = sum(c * zinv ** k for k, c in enumerate(b))
    den = sum(c * zinv ** k for k, c in enumerate(a))
    return num / den


def bilinear_butterworth(order, f0, highpass):
    """Digital Butterworth of an order, from its analog poles, cut-off pre-warped to f0: one
    first-order factor per pole, evaluated one by one (an expanded polynomial would lose the
    stop band to cancellation)."""
    k = 1 / math.tan(math.pi * f0 / FS)  # s = k (1 - z^-1) / (1 + z^-1) maps f0 to s = j
    factors = []
    for m in range(order):
        pole = cmath.exp(1j * math.pi * (2 * m + order + 1) / (2 * order))
        # One analog factor 1 / (s - p) (low pass) or -p^-1 s / (s - p) (high pass; the
        # high-pass poles of a Butterworth are the same set).
        num = [k, -k] if highpass else [1, 1]
        scale = -pole if not highpass else 1
        factors.append(([x * scale for x in num], [k - pole, -k - pole]))
    return factors


def octaves_to_q(n):
    return 1 / (2 * math.sinh(n * math.log(2) / 2))


def table_section(kind, f, g, n):
    """The coefficient tables of the single-section types, written out from the tables."""
    F = 23000.0 if kind == 7 else f
    w0 = 2 * math.pi * F / FS
    c, s = math.cos(w0), math.sin(w0)
    q = octaves_to_q(n) if kind in (6, 11) else math.sqrt(2) / 2
    alpha = s / (2 * q)
    if kind == 1:
        d = 1 + alpha
        return [(1 - alpha) / d, -2 * c / d, 1], [1, -2 * c / d, (1 - alpha) / d]
    if kind in (2, 3):
        d = 1 + alpha
        if kind == 2:
            b = [(1 - c) / 2 / d, (1 - c) / d, (1 - c) / 2 / d]
        else:
            b = [(1 + c) / 2 / d, -(1 + c) / d, (1 + c) / 2 / d]
        return b, [1, -2 * c / d, (1 - alpha) / d]
    if kind in (4, 5):
        A = math.sqrt(10 ** (g / 20))
        beta = s * math.sqrt((A * A + 1) - (A - 1) ** 2)
        if kind == 4:
            d = (A + 1) + (A - 1) * c + beta
            return ([A * ((A + 1) - (A - 1) * c + beta) / d, 2 * A * ((A - 1) - (A + 1) * c) / d,
                     A * ((A + 1) - (A - 1) * c - beta) / d],
                    [1, -2 * ((A - 1) + (A + 1) * c) / d, ((A + 1) + (A - 1) * c - beta) / d])
        d = (A + 1) - (A - 1) * c + beta
        return ([A * ((A + 1) + (A - 1) * c + beta) / d, -2 * A * ((A - 1) + (A + 1) * c) / d,
                 A * ((A + 1) + (A - 1) * c - beta) / d],
                [1, 2 * ((A - 1) - (A + 1) * c) / d, ((A + 1) - (A - 1) * c - beta) / d])
    if kind in (6, 7):
        gain = 84.535 - 19.827 * math.log10(f) if kind == 7 else g
        G = 10 ** (gain / 20)
        if G > 1:
            GB = math.sqrt(G * G / 2) if G >= 2 else math.sqrt((G * G + 1) / 2)
        else:
            GB = math.sqrt((G * G + 1) / 2) if G >= 0.5 else math.sqrt(2 * G * G)
        if F / (q * FS) <= 0.1:
            T = math.tan(math.pi * F / (q * FS))
        else:
            T = 1.5 / (2 * q) * math.sin(0.7 * 2 * math.pi * F / FS)
        B = 0 if gain == 0 else T * math.sqrt((GB * GB - 1) / (G * G - GB * GB))
        d = 1 + B
        return [(1 + G * B) / d, -2 * c / d, (1 - G * B) / d], [1, -2 * c / d, (1 - B) / d]
    if kind == 11:
        d = 1 + alpha
        return [1 / d, -2 * c / d, 1 / d], [1, -2 * c / d, (1 - alpha) / d]
    raise ValueError(kind)


BESSEL = {12: [(1.274, 1 / 0.866), None], 18: [(1.454, 1 / 0.7235), ("first", 1.328)],
          24: [(1.436, 1 / 0.958), (1.61, 1 / 0.6205)]}


def bessel(f, slope, highpass):
    w0 = 2 * math.pi * f / FS

    def angle(factor):
        return w0 / factor if highpass else min(w0 * factor, 3.1101767270538954)

    def second(factor, e):
        w = angle(factor)
        c, alpha = math.cos(w), math.sin(w) / e
        d = 1 + alpha
        b = ([(1 + c) / 2 / d, -(1 + c) / d, (1 + c) / 2 / d] if highpass
             else [(1 - c) / 2 / d, (1 - c) / d, (1 - c) / 2 / d])
        return b, [1, -2 * c / d, (1 - alpha) / d]

    first, other = BESSEL[slope]
    factors = [second(*first)]
    if other is None:
        return factors
    if other[0] == "first":
        k = 1 / math.tan(angle(other[1]) / 2)
        b2 = [k / (1 + k), -k / (1 + k)] if highpass else [1 / (1 + k), 1 / (1 + k)]
        factors.append((b2, [1, (1 - k) / (1 + k)]))
    else:
        factors.append(second(*other))
    return factors


def check_closed_forms():
    b, a = table_section(6, 1000, 6, 1)
    assert abs(abs(evaluate(b, a, 1000)) - 10 ** (6 / 20)) < 1e-12
    for kind, dc, nyquist in ((4, 10 ** (9 / 20), 1), (5, 1, 10 ** (9 / 20))):
        b, a = table_section(kind, 2000, 9, 0)
        assert abs(abs(evaluate(b, a, 0)) - dc) < 1e-12
        assert abs(abs(evaluate(b, a, FS / 2)) - nyquist) < 1e-12
    b, a = table_section(1, 700, 0, 0)
    for f in (20, 700, 20000):
        assert abs(abs(evaluate(b, a, f)) - 1) < 1e-12
    # The designed crossovers equal the plot's own 12 dB sections.
    b2, a2 = table_section(2, 1000, 0, 0)
    b3, a3 = table_section(3, 1000, 0, 0)
    for f in (100, 1000, 5000):
        assert abs(cascade(bilinear_butterworth(2, 1000, False), f) - evaluate(b2, a2, f)) < 1e-9
        assert abs(cascade(bilinear_butterworth(2, 1000, True), f) - evaluate(b3, a3, f)) < 1e-9


SECTIONS = [  # type, frequency, gain, bandwidth, slope, high/low
    (1, 700, 0, 0, 12, 2), (2, 1000, 0, 0, 12, 2), (3, 250, 0, 0, 12, 2),
    (4, 2000, 9, 0, 12, 2), (5, 2000, -6, 0, 12, 2), (6, 1000, 6, 1, 12, 2),
    (6, 5000, -12, 2.54, 12, 2), (6, 300, 15, 0.05, 12, 2), (7, 500, 0, 0, 12, 2),
    (7, 3000, 0, 0, 12, 2), (11, 1100, 0, 0.33, 12, 2),
    (9, 1000, 0, 0, 12, 2), (9, 1000, 0, 0, 18, 3), (9, 4000, 0, 0, 24, 2),
    (10, 800, 0, 0, 12, 2), (10, 200, 0, 0, 24, 3),
    (8, 1000, 0, 0, 12, 2), (8, 15000, 0, 0, 18, 2), (8, 19000, 0, 0, 12, 2),
    (8, 500, 0, 0, 24, 3),
]
FREQUENCIES = [20, 100, 440, 1000, 2500, 7000, 15000, 20000]


def cascade(factors, f):
    h = 1 + 0j
    for b, a in factors:
        h *= evaluate(b, a, f)
    return h


def response(section):
    """The section as a list of factors (numerator, denominator)."""
    kind, f, g, n, slope, highlow = section
    hp = highlow == 3
    if kind == 9:
        return bilinear_butterworth(slope // 6, f, hp)
    if kind == 10:
        return bilinear_butterworth(slope // 12, f, hp) * 2
    if kind == 8:
        return bessel(f, slope, hp)
    return [table_section(kind, f, g, n)]


def main():
    check_closed_forms()
    out = sys.stdout
    out.write("# Python %s, cmath; see filter_response_reference.py\n" % sys.version.split()[0])
    out.write("type,frequency,gain,bandwidth,slope,highlow,at,db,phase\n")
    for section in SECTIONS:
        factors = response(section)
        for f in FREQUENCIES:
            h = cascade(factors, f)
            out.write("%d,%r,%r,%r,%d,%d,%r,%.12f,%.12f\n"
                      % (*section, float(f), 20 * math.log10(abs(h)), cmath.phase(h)))


if __name__ == "__main__":
    main()
