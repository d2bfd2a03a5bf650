#!/usr/bin/env python3
"""Writes SEG-Y files with segyio, and segyio's own reading of their samples.

usage: make_segy.py FOLDER

For each case NAME it writes FOLDER/NAME.sgy and FOLDER/NAME.ref, the samples
as segyio reads them (float32, little-endian, trace after trace; IBM floats
converted exactly from their words). Then, where the case asks for it, the
file is edited the way other writers make them: ASCII cards in place of
EBCDIC, and the one-byte format code 0 in place of 8.

Further shapes that real surveys have: IBM samples under ASCII cards, IEEE
samples under code 1, little-endian IBM, extended textual headers, the
rev 1 one-byte code 8, a legal count above 30000, coordinate scalars (their
coordinates as segyio reads and scales them in FOLDER/coords.ref), and
damaged files: binary headers that contradict their traces, a file cut
inside its last trace.
"""
import os
import struct
import sys

import numpy as np
import segyio

SAMPLES = 200
TRACES = 7
INTERVAL = 4000

# name, segyio format, endianness, ASCII cards, one-byte code 0
CASES = [
    ("ibm_big_ebcdic", 1, "big", False, False),
    ("ieee_big_ebcdic", 5, "big", False, False),
    ("ieee_big_ascii", 5, "big", True, False),
    ("ieee_little", 5, "little", True, False),
    ("int32_big_ebcdic", 2, "big", False, False),
    ("int32_big_ascii", 2, "big", True, False),
    ("int32_little", 2, "little", False, False),
    ("int16_big_ebcdic", 3, "big", False, False),
    ("int16_big_ascii", 3, "big", True, False),
    ("int16_little", 3, "little", True, False),
    ("int8_big_ebcdic", 8, "big", False, True),
    ("int8_big_ascii", 8, "big", True, True),
    ("int8_little_ascii", 8, "little", True, True),
]


# name, segyio format, endianness, ASCII cards, format code written over it
# (None: segyio's), traces, samples, extended textual headers
SHAPES = [
    ("ibm_big_ascii", 1, "big", True, None, TRACES, SAMPLES, 0),
    ("ieee_code1_ascii", 5, "big", True, 1, TRACES, SAMPLES, 0),
    ("ieee_code1_ebcdic", 5, "big", False, 1, TRACES, SAMPLES, 0),
    ("ibm_little", 1, "little", False, None, TRACES, SAMPLES, 0),
    ("ibm_little_ascii", 1, "little", True, None, TRACES, SAMPLES, 0),
    ("extended_texts", 5, "big", False, None, TRACES, SAMPLES, 2),
    ("int8_code8_ebcdic", 8, "big", False, None, TRACES, SAMPLES, 0),
    ("int8_code8_little", 8, "little", True, None, TRACES, SAMPLES, 0),
    ("long_traces", 5, "big", False, None, 3, 31000, 0),
    ("long_traces_little", 2, "little", False, None, 3, 32767, 0),
]

# Coordinate scalars, one a trace, and the raw coordinates.
SCALARS = [-100, -10, -1, 0, 1, 10, 100]


def ibm_exact(words):
    """IBM single words (host integers) as float32, rounded once."""
    words = words.astype(np.uint64)
    frac = (words & 0xFFFFFF).astype(np.float64)
    exp = ((words >> 24) & 0x7F).astype(np.int64)
    sign = np.where(words >> 31, -1.0, 1.0)
    return (sign * np.ldexp(frac, 4 * (exp - 64) - 24)).astype(np.float32)


def samples_for(fmt, trace, samples=SAMPLES):
    k = np.arange(samples, dtype=np.float64)
    wave = np.sin(k * 0.21 + trace) * np.exp(-k / 150.0)
    if fmt in (1, 5):
        return (wave * 1234.5 + trace * 0.125).astype(np.float32)
    if fmt == 2:
        return np.round(wave * 2.0e9).astype(np.int32)
    if fmt == 3:
        return np.round(wave * 32000).astype(np.int16)
    return np.round(wave * 127).astype(np.int8)


def write(folder, name, fmt, endian, ascii_cards, code0, code=None, traces=TRACES, samples=SAMPLES, extended=0):
    path = os.path.join(folder, name + ".sgy")
    spec = segyio.spec()
    spec.format = fmt
    spec.samples = list(range(samples))
    spec.tracecount = traces
    spec.endian = endian
    spec.ext_headers = extended
    with segyio.create(path, spec) as f:
        f.bin.update(hdt=INTERVAL, hns=samples, format=fmt)
        f.text[0] = segyio.tools.wrap("C 1 MADE BY THE FENWOLD TESTS")
        for i in range(1, extended + 1):
            f.text[i] = segyio.tools.wrap("C 1 EXTENDED TEXT %d" % i)
        if extended:
            f.bin.update(rev=256)
        for t in range(traces):
            f.header[t] = {segyio.TraceField.TRACE_SAMPLE_COUNT: samples,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: INTERVAL,
                           segyio.TraceField.SourceGroupScalar: SCALARS[t % len(SCALARS)],
                           segyio.TraceField.GroupX: 123456 + t, segyio.TraceField.GroupY: -98765 - t}
            f.trace[t] = samples_for(fmt, t, samples)
    with segyio.open(path, ignore_geometry=True, endian=endian) as f:
        ref = np.concatenate([np.asarray(f.trace[t], dtype=np.float32) for t in range(traces)])
    if fmt == 1:
        order = ">u4" if endian == "big" else "<u4"
        raw = np.fromfile(path, dtype=np.uint8)[3600 + 3200 * extended:].reshape(traces, 240 + 4 * samples)
        ref = ibm_exact(raw[:, 240:].copy().view(order).reshape(-1))
    ref.astype("<f4").tofile(os.path.join(folder, name + ".ref"))
    with open(path, "r+b") as f:
        if ascii_cards:
            cards = b"".join(("C%2d %-76s" % (i + 1, "ASCII CARD")).encode("ascii") for i in range(40))
            f.write(cards)
        if code0 or code is not None:
            f.seek(3224)
            f.write(struct.pack(">h" if endian == "big" else "<h", 0 if code0 else code))


def write_coords(folder):
    """The coordinates of ieee_big_ebcdic as segyio reads them, scaled by
    the SEG-Y rule (a negative scalar divides, a positive one multiplies)."""
    out = []
    with segyio.open(os.path.join(folder, "ieee_big_ebcdic.sgy"), ignore_geometry=True) as f:
        for t in range(TRACES):
            h = f.header[t]
            s = h[segyio.TraceField.SourceGroupScalar]
            factor = 1.0 if s == 0 else (1.0 / -s if s < 0 else float(s))
            out += [h[segyio.TraceField.GroupX] * factor, h[segyio.TraceField.GroupY] * factor]
    np.asarray(out, dtype="<f4").tofile(os.path.join(folder, "coords.ref"))


def patch(path, offset, fmt, value):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(struct.pack(fmt, value))


def write_damaged(folder):
    """Files whose headers contradict their traces, and one cut short."""
    src = os.path.join(folder, "ieee_big_ebcdic.sgy")
    data = open(src, "rb").read()
    for name, offset, value in [("wrong_count_high", 3220, 20000), ("wrong_count_low", 3220, 20),
                                ("wrong_format", 3224, 3)]:
        path = os.path.join(folder, name + ".sgy")
        open(path, "wb").write(data)
        patch(path, offset, ">h", value)
    open(os.path.join(folder, "cut_short.sgy"), "wb").write(data[:-300])
    for name, value in [("extended_negative", -2), ("extended_beyond", 400)]:
        path = os.path.join(folder, name + ".sgy")
        open(path, "wb").write(data)
        patch(path, 3500, ">H", 0x0100)   # revision 1: the count is the file's
        patch(path, 3504, ">h", value)


# Shapes of the sample-format decision and of revision 2, each made by
# segyio in its true format and then turned into the shape: its reference is
# segyio's reading of the true file.
def values(kind, trace, samples):
    k = np.arange(samples, dtype=np.float64)
    wave = np.sin(k * 0.21 + trace) * np.exp(-k / 150.0)
    ranges = {"velocity": (2304, 8191), "density": (2.25, 4.0), "vpvs": (1.0, 2.0)}
    if kind in ranges:
        return np.random.default_rng(trace + 7).uniform(*ranges[kind], samples)
    if kind == "quantised":
        return np.round(wave * 15)
    if kind == "spikes":
        return np.where(k % 50 == 25, 1.0, 0.0)
    if kind == "wavelet":
        a = (np.pi * 25 * (k - samples // 2) * 0.004) ** 2
        return (1 - 2 * a) * np.exp(-a)
    if kind == "map":
        return np.full(samples, 1500.0 + 700.0 * np.sin(trace * 0.05) + trace * 0.37)
    if kind == "mute":
        return np.where(k < 2500, 0.0, np.sin(k * 0.21 + trace) * 900.0)
    return wave * 1234.5 + trace * 0.125


def write_true(path, fmt, endian, kind, traces, samples, dead_first=0):
    spec = segyio.spec()
    spec.format = fmt
    spec.samples = list(range(samples))
    spec.tracecount = traces
    spec.endian = endian
    with segyio.create(path, spec) as f:
        f.bin.update(hdt=INTERVAL, hns=samples, format=fmt)
        for t in range(traces):
            f.header[t] = {segyio.TraceField.TRACE_SAMPLE_COUNT: samples,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: INTERVAL,
                           segyio.TraceField.TraceIdentificationCode: 2 if t < dead_first else 1}
            f.trace[t] = np.zeros(samples, dtype=np.float32) if t < dead_first else values(kind, t, samples).astype(np.float32)


def reference(path, fmt, endian, traces):
    if fmt == 1:   # IBM words converted exactly
        order = ">u4" if endian == "big" else "<u4"
        raw = np.fromfile(path, dtype=np.uint8)[3600:].reshape(traces, -1)
        return ibm_exact(raw[:, 240:].copy().view(order).reshape(-1))
    with segyio.open(path, ignore_geometry=True, endian=endian) as f:
        return np.concatenate([np.asarray(f.trace[t], dtype=np.float32) for t in range(traces)])


def text_stanza(line, ebcdic):
    cards = ("%-80s" % line) + " " * 3120
    return cards.encode("cp037" if ebcdic else "ascii")


def reshape(data, endian, traces, samples, ascii_cards, code=None, fields=(), extra_headers=0, trailer=0,
            stanzas=(), words=()):
    """The true file's bytes in another shape: cards, format code, binary
    fields, stanzas after the binary header, additional trace headers,
    trailer stanzas, sample words replaced (trace, sample, word)."""
    e = ">" if endian == "big" else "<"
    head, body = bytearray(data[:3600]), bytearray(data[3600:])
    size = 240 + 4 * samples
    for t, k, w in words:
        body[t * size + 240 + 4 * k:t * size + 244 + 4 * k] = struct.pack(e + "I", w)
    if ascii_cards:
        head[:3200] = b"".join(("C%2d %-76s" % (i + 1, "ASCII CARD")).encode("ascii") for i in range(40))
    if code is not None:
        head[3224:3226] = struct.pack(e + "h", code)
    for offset, fmt, value in fields:
        head[offset:offset + struct.calcsize(e + fmt)] = struct.pack(e + fmt, value)
    out = [bytes(head)] + list(stanzas)
    for t in range(traces):
        trace = body[t * size:(t + 1) * size]
        out += [bytes(trace[:240]), b"\x00" * 240 * extra_headers, bytes(trace[240:])]
    out += [text_stanza("((SEG: TRAILER %d))" % i, False) for i in range(trailer)]
    return b"".join(out)


def rev2(extra_headers=0, trailer=0, samples=None, interval=None):
    fields = [(3500, "H", 0x0200), (3506, "i", extra_headers), (3528, "i", trailer)]
    if samples is not None:
        fields += [(3220, "h", 0), (3268, "i", samples)]
    if interval is not None:
        fields += [(3216, "h", 0), (3272, "d", interval)]
    return fields


END = [text_stanza("C EXTENDED TEXT", True), text_stanza("((SEG: EndText))", True)]

# name, true format, endianness, values, traces, samples, reshape arguments
# (dead_first: dead traces first in the true file)
DECISIONS = [
    (n + "_" + e, fmt, e, kind, traces, samples, dict(ascii_cards=cards, code=1), dead)
    for e in ("big", "little")
    for n, fmt, kind, traces, samples, cards, dead in [
        ("velocity_ieee_ascii", 5, "velocity", 20, 200, True, 0),
        ("density_ieee_ascii", 5, "density", 20, 200, True, 0),
        ("vpvs_ieee_ascii", 5, "vpvs", 20, 200, True, 0),
        ("velocity_ieee_ebcdic", 5, "velocity", 20, 200, False, 0),
        ("dirty_zeros_ibm_ebcdic", 1, "wave", 20, 200, False, 4),
    ] + [
        # IBM shapes under either kind of cards
        (n + "_ibm_" + c, 1, kind, traces, samples, c == "ascii", dead)
        for c in ("ascii", "ebcdic")
        for n, kind, traces, samples, dead in [
            ("dead_first", "wave", 520, 2000, 440),
            ("deep_mute", "mute", 8, 3000, 0),
            ("quantised", "quantised", 20, 200, 0),
            ("spikes", "spikes", 20, 200, 0),
            ("wavelet", "wavelet", 1, 101, 0),
            ("map", "map", 400, 1, 0),
            ("dirty_zeros", "wave", 20, 200, 4),
        ] if (n, c) != ("dirty_zeros", "ebcdic")
    ]
]
LAYOUTS = [
    (n + ("_ascii" if cards else "") + "_" + e, 1 if e == "big" else 5, e, "wave", 60, 200,
     dict(args, ascii_cards=cards), 0)
    for e in ("big", "little")
    for cards in (False, True)
    for n, args in [
        ("rev0_junk", dict(fields=[(3504, "H", 0x4040)])),
        ("rev0_cards", dict(fields=[(3504, "h", 1)], stanzas=[text_stanza("C EXTENDED", not cards)])),
        ("rev1_endtext", dict(fields=[(3500, "H", 0x0100), (3504, "h", -1)], stanzas=END)),
        ("rev2_headers", dict(fields=rev2(extra_headers=2), extra_headers=2)),
        ("rev2_trailer", dict(fields=rev2(trailer=1), trailer=1)),
        ("rev2_long_count", dict(fields=rev2(samples=200))),
        ("rev2_interval", dict(fields=rev2(interval=float(INTERVAL)))),
        ("interval_in_traces", dict(fields=[(3216, "h", 0)])),
    ]
]
# Refused, each naming the field.
REFUSED = [
    ("rev2_trailer_missing", dict(ascii_cards=False, fields=rev2(trailer=3), trailer=1)),
    ("rev1_no_endtext", dict(ascii_cards=False, fields=[(3500, "H", 0x0100), (3504, "h", -1)], stanzas=END[:1])),
    ("rev2_no_count", dict(ascii_cards=False, fields=rev2(samples=0))),
    ("rev2_headers_absent", dict(ascii_cards=False, fields=rev2(extra_headers=2))),
]


def dirty_words(shape, traces, samples, endian):
    """Dead traces (the first four) hold IBM zeros with an exponent set."""
    if not shape.startswith("dirty_zeros"):
        return []
    return [(t, k, 0x40000000 if k % 2 else 0xC1000000) for t in range(4) for k in range(samples)]


def write_shapes(folder):
    for name, fmt, endian, kind, traces, samples, args, dead in DECISIONS + LAYOUTS:
        true = os.path.join(folder, name + ".true")
        write_true(true, fmt, endian, kind, traces, samples, dead)
        args = dict(args, words=dirty_words(name, traces, samples, endian))
        data = reshape(open(true, "rb").read(), endian, traces, samples, **args)
        open(os.path.join(folder, name + ".sgy"), "wb").write(data)
        ref = reference(true, fmt, endian, traces)
        if args["words"]:   # IBM zeros read as zeros
            ref = ref.reshape(traces, samples)
            ref[:4] = 0
            ref = ref.reshape(-1)
        ref.astype("<f4").tofile(os.path.join(folder, name + ".ref"))
        os.remove(true)
    for name, args in REFUSED:
        true = os.path.join(folder, name + ".true")
        write_true(true, 5, "big", "wave", 60, 200)
        open(os.path.join(folder, name + ".sgy"), "wb").write(reshape(open(true, "rb").read(), "big", 60, 200, **args))
        os.remove(true)


def main():
    folder = sys.argv[1]
    for case in CASES:
        write(folder, *case)
    for name, fmt, endian, ascii_cards, code, traces, samples, extended in SHAPES:
        write(folder, name, fmt, endian, ascii_cards, False, code, traces, samples, extended)
    write_coords(folder)
    write_damaged(folder)
    write_shapes(folder)


if __name__ == "__main__":
    main()
