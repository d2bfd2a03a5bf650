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
    for name, value in [("extended_negative", -1), ("extended_beyond", 400)]:
        path = os.path.join(folder, name + ".sgy")
        open(path, "wb").write(data)
        patch(path, 3504, ">h", value)


def main():
    folder = sys.argv[1]
    for case in CASES:
        write(folder, *case)
    for name, fmt, endian, ascii_cards, code, traces, samples, extended in SHAPES:
        write(folder, name, fmt, endian, ascii_cards, False, code, traces, samples, extended)
    write_coords(folder)
    write_damaged(folder)


if __name__ == "__main__":
    main()
