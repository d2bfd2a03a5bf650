#!/usr/bin/env python3
"""Writes SEG-Y files whose trace headers test where the traces lie, with
what was written beside them.

usage: make_segy_geometry.py FOLDER [COUNT SEED]

For each case NAME it writes FOLDER/NAME.sgy; FOLDER/NAME.ref, the true
samples (float32, little-endian, trace after trace, each trace as long as
it was written); FOLDER/NAME.len, each trace's length (int32,
little-endian); and, where segyio reads the file's layout (one length,
the first trace where the extended textual headers put it), FOLDER/NAME.segyio,
segyio's samples in the same form.

The named cases: revision 2 first-trace offsets that point at an extended
stanza, at trace 1's samples or inside its header; headers that leave the
interval and scalars 0, with a trace of another length or two that cancel
out; counts above 32,767 with one of another length; a first trace written
apart (another interval and scalars) before a realigning pair and a
cancelling one; EBCDIC cards whose words pair as UTF-8 letters and whose
cards end in digits and begin with small letters, with and without a 'C';
an interval of 62.5 microseconds over 4,000 samples; 2-byte intervals about
32,767 in revisions 1 and 2; a last trace shorter or longer than the rest.

Then COUNT files (default 24) mixed at random from SEED (default 7):
each header field filled, zero or junk; trace 1 apart or not; a length
change, a realigning pair, two cancelling changes, a short or long last
trace, or none; revisions 0 to 2; both byte orders; ASCII, EBCDIC or
UTF-8 cards. FOLDER/mixed.txt lists them: name, traces as written.
"""
import os
import random
import struct
import sys

import numpy as np

from make_segy_kinds import CYRILLIC, ibm_words, utf8_cards

INTERVAL = 4000


def ascii_cards():
    return "".join("%-80s" % ("C%2d SEISMIC LINE 12" % (i + 1)) for i in range(40)).encode("ascii")


def ebcdic_cards():
    return "".join("%-80s" % ("C%2d SEISMIC LINE 12" % (i + 1)) for i in range(40)).encode("cp037")


def ebcdic_pairing_cards(lead_c):
    """EBCDIC cards of words that read as UTF-8 letters (a capital and small
    letters, a digit 1-4 and three small letters), each card ending in a
    digit and the next beginning with small letters."""
    words = ["Sei", "Jo", "Tap", "1abc", "Kl", "2def", "Vor", "Mu"]
    out = ""
    for i in range(40):
        card = ("Ca " if lead_c else "") + ("abc " if i else "")
        w = 0
        while len(card) + len(words[w % len(words)]) + 1 < 79:
            card += words[w % len(words)] + " "
            w += 1
        out += card.ljust(79) + "2"
    return out.encode("cp037")


TEXTS = {"ascii": ascii_cards, "ebcdic": ebcdic_cards, "utf8": lambda: utf8_cards(CYRILLIC)}


class Spec:
    def __init__(self, **kw):
        self.big = True
        self.fmt = 5                 # 5 IEEE, 3 2-byte integers, 1 IBM
        self.samples = 200           # the binary header's count
        self.traces = 30
        self.lengths = {}            # trace (from 1) -> its length where it differs
        self.text = ascii_cards()
        self.revision = 1
        self.interval = INTERVAL     # the binary header's 2-byte interval
        self.ext_interval = 0.0
        self.stanzas = []            # extended textual headers
        self.ext_count = 0           # their count in the binary header
        self.padding = 0             # bytes between the headers and trace 1
        self.offset = 0              # revision 2's byte offset of trace 1
        self.fields = {"number": "filled", "count": "filled", "interval": "filled", "scalars": "filled"}
        self.first_apart = False
        self.segyio = True
        self.__dict__.update(kw)


def binary_header(s):
    e = ">" if s.big else "<"
    b = bytearray(400)
    b[16:18] = struct.pack(e + "H", s.interval & 0xFFFF)
    b[20:22] = struct.pack(e + "H", s.samples & 0xFFFF)
    b[24:26] = struct.pack(e + "h", s.fmt)
    if s.revision >= 1:
        b[300:302] = bytes([s.revision, 0]) if s.big else bytes([0, s.revision])
        b[302:304] = struct.pack(e + "h", 1)
        b[304:306] = struct.pack(e + "h", s.ext_count)
    if s.revision >= 2:
        b[96:100] = struct.pack(e + "I", 0x01020304)
        b[72:80] = struct.pack(e + "d", s.ext_interval)
        b[320:328] = struct.pack(e + "Q", s.offset)
    return bytes(b)


def field_value(rng, how, filled, zero=0):
    if how == "filled":
        return filled
    if how == "zero":
        return zero
    return rng.integers(-32768, 32768)


def trace_header(s, t, n, rng):
    """Trace t (from 0) of n samples."""
    e = ">" if s.big else "<"
    h = bytearray(240)
    f = s.fields
    apart = s.first_apart and t == 0
    h[0:4] = struct.pack(e + "i", int(field_value(rng, f["number"], t + 1)))
    h[28:30] = struct.pack(e + "h", 1)
    h[68:70] = struct.pack(e + "h", int(field_value(rng, f["scalars"], -10 if apart else 1)))
    h[70:72] = struct.pack(e + "h", int(field_value(rng, f["scalars"], -100 if apart else -10)))
    h[114:116] = struct.pack(e + "H", int(field_value(rng, f["count"], n)) & 0xFFFF)
    h[116:118] = struct.pack(e + "H", int(field_value(rng, f["interval"], 2000 if apart else s.interval)) & 0xFFFF)
    h[188:192] = struct.pack(e + "i", 2000 + t // 50)   # in-line
    h[192:196] = struct.pack(e + "i", 3000 + t % 50)    # cross-line
    return bytes(h)


def samples(s, t, n):
    """The bytes of trace t's samples, and their true values."""
    k = np.arange(n)
    e = ">" if s.big else "<"
    if s.fmt == 3:
        v = ((k * 7 + t * 13) % 2001 - 1000).astype(e + "i2")
        return v.tobytes(), v.astype(np.float32)
    if s.fmt == 1:   # IBM whole numbers of 8 bits: only the cards tell
        v = np.round(np.sin(k * 0.13 + t * 0.7) * 127) + 0.0   # no negative zeros: IBM has none
        words = ibm_words(v)
        return words.astype(e + "u4").tobytes(), v.astype(np.float32)
    # Both signs (the readers take out no mean), each trace its own.
    v = ((k * 37 + t * 11) % 2001 - 1000 + (t % 1000) / 1024.0).astype(np.float32)
    return v.astype(e + "f4").tobytes(), v


def write(folder, name, s, seed=0):
    rng = np.random.default_rng(seed)
    out = [s.text, binary_header(s)] + list(s.stanzas) + [b"\0" * s.padding]
    ref, lengths = [], []
    for t in range(s.traces):
        n = s.lengths.get(t + 1, s.samples)
        data, true = samples(s, t, n)
        out += [trace_header(s, t, n, rng), data]
        ref.append(true)
        lengths.append(n)
    path = os.path.join(folder, name)
    with open(path + ".sgy", "wb") as f:
        f.write(b"".join(out))
    np.concatenate(ref).astype("<f4").tofile(path + ".ref")
    np.asarray(lengths, dtype="<i4").tofile(path + ".len")
    if s.segyio and not s.lengths:
        read_with_segyio(path, s)


def read_with_segyio(path, s):
    try:
        import segyio
        with segyio.open(path + ".sgy", "r", ignore_geometry=True, endian="big" if s.big else "little") as f:
            got = np.concatenate([np.asarray(f.trace[i], dtype=np.float32) for i in range(f.tracecount)])
    except Exception:   # a layout segyio does not read
        return
    got.astype("<f4").tofile(path + ".segyio")


def stanza(text):
    return ("%-80s" % text).encode("ascii").ljust(3200, b" ")


def named_cases(folder):
    for big in (True, False):
        end = "_big" if big else "_little"
        # Revision 2 offsets not to follow, and one to follow.
        write(folder, "off_stanza" + end, Spec(big=big, revision=2, stanzas=[stanza("C EXTENDED")], ext_count=1,
                                               offset=3600))
        write(folder, "off_two_stanzas" + end, Spec(big=big, revision=2, ext_count=2, offset=6800,
                                                    stanzas=[stanza("C ONE"), stanza("C TWO")]))
        write(folder, "off_samples" + end, Spec(big=big, revision=2, offset=3840))
        write(folder, "off_inside" + end, Spec(big=big, revision=2, offset=3700))
        write(folder, "off_one_past" + end, Spec(big=big, revision=2, offset=3601))
        write(folder, "off_padding" + end, Spec(big=big, revision=2, padding=400, offset=4000, segyio=False))
        uncounted = {"number": "filled", "count": "zero", "interval": "filled", "scalars": "filled"}
        write(folder, "off_padding_uncounted" + end, Spec(big=big, revision=2, padding=400, offset=4000, segyio=False,
                                                          fields=uncounted))
        write(folder, "off_samples_uncounted" + end, Spec(big=big, revision=2, offset=3840, fields=dict(uncounted)))
        # Interval and scalars left 0; a change of length, and two that cancel.
        blank = {"number": "filled", "count": "filled", "interval": "zero", "scalars": "zero"}
        write(folder, "blank_one" + end, Spec(big=big, traces=1000, samples=500, lengths={40: 481}, fields=blank))
        write(folder, "blank_cancel" + end, Spec(big=big, traces=1000, samples=500, lengths={41: 490, 60: 510},
                                                 fields=dict(blank)))
        unnumbered = dict(blank, number="zero")
        write(folder, "blank_unnumbered" + end, Spec(big=big, traces=1000, samples=500, lengths={41: 490, 60: 510},
                                                     fields=unnumbered))
        # Counts above 32,767.
        write(folder, "long_one" + end, Spec(big=big, fmt=3, traces=20, samples=40000, lengths={5: 40010}))
        write(folder, "long_cancel" + end, Spec(big=big, fmt=3, traces=20, samples=40000, lengths={5: 40010, 8: 39990}))
        # Trace 1 written apart, before a realigning pair and a cancelling one.
        write(folder, "apart_pair" + end, Spec(big=big, traces=200, samples=500, lengths={50: 480, 51: 520},
                                               first_apart=True))
        write(folder, "apart_cancel" + end, Spec(big=big, traces=200, samples=500, lengths={41: 490, 60: 510},
                                                 first_apart=True))
        write(folder, "apart_clean" + end, Spec(big=big, traces=200, samples=500, first_apart=True))
        # The exact interval, and 2-byte intervals about 32,767.
        write(folder, "fraction" + end, Spec(big=big, revision=2, traces=3, samples=4000, interval=62,
                                             ext_interval=62.5))
        for rev in (1, 2):
            for value in (32767, 32768, 40000):
                write(folder, "interval%d_rev%d%s" % (value, rev, end),
                      Spec(big=big, revision=rev, traces=3, interval=value))
        # A last trace of another length.
        for name, n in (("last_short", 190), ("last_short1", 199), ("last_long", 210), ("last_long1", 201),
                        ("last_whole", 200)):
            write(folder, name + end, Spec(big=big, traces=30, lengths={30: n}))
    # EBCDIC cards that pair as UTF-8 letters, over IBM samples the cards decide.
    for lead_c in (False, True):
        write(folder, "ebcdic_pairs%s" % ("_c" if lead_c else ""),
              Spec(fmt=1, traces=20, text=ebcdic_pairing_cards(lead_c), revision=0))


def mixed_cases(folder, count, seed):
    rng = random.Random(seed)
    listed = []
    for i in range(count):
        s = Spec(big=rng.random() < 0.5, fmt=rng.choice([5, 3]), revision=rng.choice([0, 1, 2]))
        s.samples = rng.choice([50, 120, 333])
        s.traces = rng.randint(60, 300)
        s.text = TEXTS[rng.choice(list(TEXTS))]()
        s.fields = {f: rng.choice(["filled", "filled", "zero", "junk"]) for f in s.fields}
        s.first_apart = rng.random() < 0.4
        change = rng.choice(["none", "one", "pair", "cancel", "short_last", "long_last"])
        at = rng.randint(20, s.traces - 10)
        d = rng.choice([-10, -1, 1, 10])
        if change == "one":
            s.lengths = {at: s.samples + d}
        elif change == "pair":
            s.lengths = {at: s.samples + d, at + 1: s.samples - d}
        elif change == "cancel":
            s.lengths = {at: s.samples + d, at + rng.randint(2, 8): s.samples - d}
        elif change == "short_last":
            s.lengths = {s.traces: s.samples - rng.randint(1, 10)}
        elif change == "long_last":
            s.lengths = {s.traces: s.samples + rng.randint(1, 10)}
        name = "mixed_%02d" % i
        write(folder, name, s, seed=seed * 1000 + i)
        listed.append("%s %d %s %s" % (name, s.traces, change, ",".join("%s=%s" % kv for kv in s.fields.items())))
    with open(os.path.join(folder, "mixed.txt"), "w") as f:
        f.write("\n".join(listed) + "\n")


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    named_cases(folder)
    mixed_cases(folder, count, seed)


if __name__ == "__main__":
    main()
