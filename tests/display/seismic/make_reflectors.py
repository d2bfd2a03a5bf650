#!/usr/bin/env python3
"""Writes a short time section with segyio for a well's display.

usage: make_reflectors.py FOLDER

FOLDER/reflectors.sgy: 10 traces of 160 samples at 1 ms, IEEE floats,
big-endian, a weak layered background and three reflectors of 70 Hz Ricker wavelets 50 ms (flat, peak),
65 to 75 ms (dipping, trough) and 78 ms (flat, peak) into the record.
FOLDER/reflectors.ref: the samples as segyio reads them back (float32,
little-endian, trace after trace).
"""
import os
import sys

import numpy as np
import segyio

TRACES = 10
SAMPLES = 160
INTERVAL = 1000  # microseconds


def ricker(t, f=70.0):
    a = (np.pi * f * t) ** 2
    return (1 - 2 * a) * np.exp(-a)


def section():
    t = np.arange(SAMPLES) * INTERVAL / 1e6
    data = np.zeros((TRACES, SAMPLES), dtype=np.float32)
    # A weak layered background, the same on every trace, as real sections
    # have between their strong reflectors.
    rng = np.random.default_rng(11)
    layers = rng.normal(0, 1, SAMPLES)
    wavelet = ricker(np.arange(-30, 31) * INTERVAL / 1e6)
    background = 0.12 * np.convolve(layers, wavelet, mode="same")
    for i in range(TRACES):
        x = i / (TRACES - 1)
        trace = background + ricker(t - 0.050) - 0.8 * ricker(t - (0.065 + 0.010 * x)) + 0.7 * ricker(t - 0.078)
        data[i] = (trace * 1000).astype(np.float32)
    return data


def main(folder):
    spec = segyio.spec()
    spec.format = 5
    spec.samples = list(range(SAMPLES))
    spec.tracecount = TRACES
    path = os.path.join(folder, "reflectors.sgy")
    data = section()
    with segyio.create(path, spec) as f:
        f.bin.update(hdt=INTERVAL, hns=SAMPLES, format=5)
        for i in range(TRACES):
            f.header[i] = {segyio.su.tracl: i + 1, segyio.su.cdp: 2000 + i, segyio.su.ns: SAMPLES,
                           segyio.su.dt: INTERVAL}
            f.trace[i] = data[i]
    with segyio.open(path, ignore_geometry=True) as f:
        ref = np.concatenate([np.asarray(f.trace[i], dtype=np.float32) for i in range(TRACES)])
    ref.astype("<f4").tofile(os.path.join(folder, "reflectors.ref"))


if __name__ == "__main__":
    main(sys.argv[1])
