#!/usr/bin/env python3
"""Writes a seismic section with segyio for the colour raster pictures.

usage: make_section.py PATH

80 traces of 250 samples at 4 ms (IEEE floats, big-endian): four reflectors
of a 25 Hz Ricker wavelet, each dipping its own way, over a little noise
from a fixed seed.
"""
import sys

import numpy as np
import segyio

TRACES = 80
SAMPLES = 250
INTERVAL = 4000


def ricker(t, f=25.0):
    a = (np.pi * f * t) ** 2
    return (1.0 - 2.0 * a) * np.exp(-a)


def section():
    t = np.arange(SAMPLES) * INTERVAL / 1e6
    rng = np.random.default_rng(7)
    data = np.zeros((TRACES, SAMPLES))
    reflectors = [(0.20, 0.0010, 1.0), (0.45, -0.0015, -0.8), (0.70, 0.0005, 0.6), (0.85, 0.0025, 0.9)]
    for i in range(TRACES):
        for t0, dip, amplitude in reflectors:
            data[i] += amplitude * ricker(t - (t0 + dip * i))
        data[i] += 0.05 * rng.standard_normal(SAMPLES)
    return (data * 1000.0).astype(np.float32)


def main():
    path = sys.argv[1]
    spec = segyio.spec()
    spec.format = 5
    spec.samples = list(range(SAMPLES))
    spec.tracecount = TRACES
    data = section()
    with segyio.create(path, spec) as f:
        f.bin.update(hdt=INTERVAL, hns=SAMPLES, format=5)
        f.text[0] = segyio.tools.wrap("C 1 A SECTION MADE BY THE FENWOLD TESTS")
        for i in range(TRACES):
            f.header[i] = {segyio.TraceField.TRACE_SAMPLE_COUNT: SAMPLES,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: INTERVAL}
            f.trace[i] = data[i]


if __name__ == "__main__":
    main()
