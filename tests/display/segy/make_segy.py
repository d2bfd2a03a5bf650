#!/usr/bin/env python3
"""Writes SEG-Y files with segyio, and segyio's own reading of their samples.

usage: make_segy.py FOLDER

For each case NAME it writes FOLDER/NAME.sgy and FOLDER/NAME.ref, the samples
as segyio reads them (float32, little-endian, trace after trace). Then, where
the case asks for it, the file is edited the way other writers make them:
ASCII cards in place of EBCDIC, and the one-byte format code 0 in place of 8.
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


def samples_for(fmt, trace):
    k = np.arange(SAMPLES, dtype=np.float64)
    wave = np.sin(k * 0.21 + trace) * np.exp(-k / 150.0)
    if fmt in (1, 5):
        return (wave * 1234.5 + trace * 0.125).astype(np.float32)
    if fmt == 2:
        return np.round(wave * 2.0e9).astype(np.int32)
    if fmt == 3:
        return np.round(wave * 32000).astype(np.int16)
    return np.round(wave * 127).astype(np.int8)


def write(folder, name, fmt, endian, ascii_cards, code0):
    path = os.path.join(folder, name + ".sgy")
    spec = segyio.spec()
    spec.format = fmt
    spec.samples = list(range(SAMPLES))
    spec.tracecount = TRACES
    spec.endian = endian
    with segyio.create(path, spec) as f:
        f.bin.update(hdt=INTERVAL, hns=SAMPLES, format=fmt)
        f.text[0] = segyio.tools.wrap("C 1 MADE BY THE FENWOLD TESTS")
        for t in range(TRACES):
            f.header[t] = {segyio.TraceField.TRACE_SAMPLE_COUNT: SAMPLES,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: INTERVAL}
            f.trace[t] = samples_for(fmt, t)
    with segyio.open(path, ignore_geometry=True, endian=endian) as f:
        ref = np.concatenate([np.asarray(f.trace[t], dtype=np.float32) for t in range(TRACES)])
    ref.astype("<f4").tofile(os.path.join(folder, name + ".ref"))
    with open(path, "r+b") as f:
        if ascii_cards:
            cards = b"".join(("C%2d %-76s" % (i + 1, "ASCII CARD")).encode("ascii") for i in range(40))
            f.write(cards)
        if code0:
            f.seek(3224)
            f.write(struct.pack(">h" if endian == "big" else "<h", 0))


def main():
    folder = sys.argv[1]
    for case in CASES:
        write(folder, *case)


if __name__ == "__main__":
    main()
