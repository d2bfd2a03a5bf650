#!/usr/bin/env python3
"""Writes a small seismic section with segyio: FOLDER/section.sgy.

usage: make_section.py FOLDER

48 traces of 250 samples at 4 ms, IEEE floats, big-endian: three reflectors
(a flat one at 0.3 s, one dipping from 0.5 s, an anticline about 0.75 s) made
of Ricker wavelets, with a little seeded noise.
"""
import os
import sys

import numpy as np
import segyio

# The shared writer is read from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from segy_section import ricker, write_section  # noqa: E402

TRACES = 48
SAMPLES = 250
INTERVAL = 4000  # microseconds
PEAK_HZ = 25.0  # of the Ricker wavelet


def reflector_times(trace):
    x = trace / (TRACES - 1)
    return [(0.30, 1.0), (0.50 + 0.12 * x, -0.7), (0.78 - 0.10 * np.exp(-((x - 0.5) / 0.25) ** 2), 0.8)]


def section():
    rng = np.random.default_rng(7)
    t = np.arange(SAMPLES) * INTERVAL / 1e6
    data = np.zeros((TRACES, SAMPLES), dtype=np.float32)
    for i in range(TRACES):
        trace = np.zeros(SAMPLES)
        for at, strength in reflector_times(i):
            trace += strength * ricker(t - at, PEAK_HZ)
        trace += rng.normal(0, 0.03, SAMPLES)
        data[i] = (trace * 1000).astype(np.float32)
    return data


def main(folder):
    write_section(os.path.join(folder, "section.sgy"), section(), INTERVAL,
                  lambda i: {segyio.su.tracl: i + 1, segyio.su.cdp: 1000 + i, segyio.su.ns: SAMPLES})


if __name__ == "__main__":
    main(sys.argv[1])
