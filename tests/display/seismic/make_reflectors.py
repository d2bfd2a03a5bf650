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

# The shared writer is read from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from segy_section import ricker, write_section  # noqa: E402

TRACES = 10
SAMPLES = 160
INTERVAL = 1000  # microseconds
PEAK_HZ = 70.0  # of the Ricker wavelet


def section():
    t = np.arange(SAMPLES) * INTERVAL / 1e6
    data = np.zeros((TRACES, SAMPLES), dtype=np.float32)
    # A weak layered background, the same on every trace, as real sections
    # have between their strong reflectors.
    rng = np.random.default_rng(11)
    layers = rng.normal(0, 1, SAMPLES)
    wavelet = ricker(np.arange(-30, 31) * INTERVAL / 1e6, PEAK_HZ)
    background = 0.12 * np.convolve(layers, wavelet, mode="same")
    for i in range(TRACES):
        x = i / (TRACES - 1)
        trace = (background + ricker(t - 0.050, PEAK_HZ) - 0.8 * ricker(t - (0.065 + 0.010 * x), PEAK_HZ)
                 + 0.7 * ricker(t - 0.078, PEAK_HZ))
        data[i] = (trace * 1000).astype(np.float32)
    return data


def main(folder):
    path = os.path.join(folder, "reflectors.sgy")
    write_section(path, section(), INTERVAL,
                  lambda i: {segyio.su.tracl: i + 1, segyio.su.cdp: 2000 + i, segyio.su.ns: SAMPLES,
                             segyio.su.dt: INTERVAL})
    with segyio.open(path, ignore_geometry=True) as f:
        ref = np.concatenate([np.asarray(f.trace[i], dtype=np.float32) for i in range(TRACES)])
    ref.astype("<f4").tofile(os.path.join(folder, "reflectors.ref"))


if __name__ == "__main__":
    main(sys.argv[1])
