#!/usr/bin/env python3
"""Writes a seismic section with segyio for the colour raster pictures.

usage: make_section.py PATH

80 traces of 250 samples at 4 ms (IEEE floats, big-endian): four reflectors
of a 25 Hz Ricker wavelet, each dipping its own way, over a little noise
from a fixed seed.
"""
import os
import sys

import numpy as np
import segyio

# The shared writer is read from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from segy_section import ricker, write_section  # noqa: E402

TRACES = 80
SAMPLES = 250
INTERVAL = 4000
PEAK_HZ = 25.0  # of the Ricker wavelet


def section():
    t = np.arange(SAMPLES) * INTERVAL / 1e6
    rng = np.random.default_rng(7)
    data = np.zeros((TRACES, SAMPLES))
    reflectors = [(0.20, 0.0010, 1.0), (0.45, -0.0015, -0.8), (0.70, 0.0005, 0.6), (0.85, 0.0025, 0.9)]
    for i in range(TRACES):
        for t0, dip, amplitude in reflectors:
            data[i] += amplitude * ricker(t - (t0 + dip * i), PEAK_HZ)
        data[i] += 0.05 * rng.standard_normal(SAMPLES)
    return (data * 1000.0).astype(np.float32)


def main():
    write_section(sys.argv[1], section(), INTERVAL,
                  lambda i: {segyio.TraceField.TRACE_SAMPLE_COUNT: SAMPLES,
                             segyio.TraceField.TRACE_SAMPLE_INTERVAL: INTERVAL},
                  "C 1 A SECTION MADE BY THE FENWOLD TESTS")


if __name__ == "__main__":
    main()
