"""What the sections the display tests write with segyio share: the Ricker
wavelet their reflectors are made of, and the writing of a section of IEEE
floats (big-endian), with each trace's header from a function of its index."""
import numpy as np
import segyio


def ricker(t, f):
    a = (np.pi * f * t) ** 2
    return (1.0 - 2.0 * a) * np.exp(-a)


def write_section(path, data, interval, header, text=None):
    traces, samples = data.shape
    spec = segyio.spec()
    spec.format = 5
    spec.samples = list(range(samples))
    spec.tracecount = traces
    with segyio.create(path, spec) as f:
        f.bin.update(hdt=interval, hns=samples, format=5)
        if text:
            f.text[0] = segyio.tools.wrap(text)
        for i in range(traces):
            f.header[i] = header(i)
            f.trace[i] = data[i]
