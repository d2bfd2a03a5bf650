#!/usr/bin/env python3
"""Writes SEG-Y files byte by byte, as small writers make them, with their
true samples.

usage: make_segy_kinds.py FOLDER [GROUP ...]

GROUP is one of headers, layouts, codes, revisions, lengths, shifts,
refused; without one every group is written.

For each case NAME it writes FOLDER/NAME.sgy and FOLDER/NAME.ref, the true
samples (float32, little-endian, trace after trace; IBM words converted
exactly). Every file carries format code 1 where it holds floats.

Text headers of every kind (EBCDIC and ASCII cards, ASCII free text and
lines without a "C", cards of UTF-8 letters beyond ASCII, whole or cut by
bytes inside a letter, blank ones of NUL bytes or spaces) over samples that
decide (an IEEE velocity ramp, an IBM wave, IEEE values ending inside a
band) and samples that cannot (narrow IEEE values, IBM whole numbers of 8
bits, unnormalised IBM words of one exponent), in both byte orders; short
IEEE traces that decide only by the bands they end in; and the
layouts around the traces: NUL-padded, line-fed and UTF-8 stanzas,
revision 2 sample counts beyond 16 bits, revision 2.1 as written, traces of
varying length (early, late, a realigning pair, two changes that cancel
out, a join after trace 20,000) and stray counts in files of one length,
an interval in the trace headers only; format codes of
revision 2 this reader does not read, with and without the byte-order
constant, and the constant byte-reversed; 2-byte counts above 32,767;
revision 2's first trace offset, trace count and a fractional interval.
"""
import os
import struct
import sys

import numpy as np

INTERVAL = 4000


def ibm_words(values):
    """IBM single words of float64 values, the fraction truncated to 24 bits."""
    v = np.asarray(values, dtype=np.float64)
    mag = np.abs(v)
    safe = np.where(mag > 0, mag, 1.0)
    e = np.floor(np.log2(safe) / 4).astype(np.int64) + 1   # 16^(e-1) <= mag < 16^e
    frac = np.ldexp(safe, -4 * e)
    e = np.where(frac >= 1, e + 1, np.where(frac < 1 / 16, e - 1, e))
    frac = np.ldexp(safe, -4 * e)
    words = (np.where(v < 0, 0x80000000, 0) | (e + 64) << 24 | np.floor(frac * (1 << 24)).astype(np.int64))
    return np.where(mag > 0, words, 0).astype(np.uint32)


def ibm_exact(words):
    frac = (words.astype(np.uint64) & 0xFFFFFF).astype(np.float64)
    exp = ((words.astype(np.uint64) >> 24) & 0x7F).astype(np.int64)
    sign = np.where(words >> 31, -1.0, 1.0)
    return (sign * np.ldexp(frac, 4 * (exp - 64) - 24)).astype(np.float32)


# Samples a trace: the kind's values, and whether they are stored as IBM.
def values(kind, trace, samples):
    k = np.arange(samples, dtype=np.float64)
    if kind == "ramp":   # an IEEE velocity ramp: 2000, 2040, 2080 ...
        return 2000.0 + 40.0 * k + trace, False
    if kind == "wave":
        return np.sin(k * 0.21 + trace) * np.exp(-(k % 1000) / 150.0) * 1234.5 + trace * 0.125 + 0.0625, True
    if kind == "narrow":   # IEEE velocities from a band's upper edge: no evidence
        return np.random.default_rng(trace + 3).uniform(2304, 8191, samples), False
    if kind == "levels":   # IBM whole numbers of 8 bits
        return np.round(np.sin(k * 0.13 + trace * 0.7) * 127), True
    if kind == "tiny":   # IEEE from below a band's edge into it: 3.0e-5 to 3.1e-5
        return np.random.default_rng(trace + 5).uniform(3.0e-5, 3.1e-5, samples), False
    if kind == "short":   # IEEE within -300..300, few values
        return np.sin(k * 0.37 + trace) * 300, False
    raise ValueError(kind)


def unnormalised_words(values):
    """IBM words of whole numbers written with one exponent (16^6), the
    fraction the number itself: its leading hex digit mostly zero."""
    v = np.asarray(values, dtype=np.int64)
    return (np.where(v < 0, 0x80000000, 0) | 0x46 << 24 | np.abs(v)).astype(np.uint32)


def sample_bytes(kind, trace, samples, big):
    e = ">" if big else "<"
    k = np.arange(samples)
    if kind == "unnormalised":   # IBM whole numbers of one exponent
        words = unnormalised_words(np.round(np.sin(k * 0.21 + trace) * 30000))
        return words.astype(e + "u4").tobytes(), ibm_exact(words)
    if kind in ("int16", "int8"):   # small positive integers
        top = 100 if kind == "int16" else 127
        v = (1 + (k * 7 + trace) % top).astype(e + ("i2" if kind == "int16" else "i1"))
        return v.tobytes(), v.astype(np.float32)
    v, ibm = values(kind, trace, samples)
    if ibm:
        words = ibm_words(v)
        return words.astype(">u4" if big else "<u4").tobytes(), ibm_exact(words)
    f = v.astype(np.float32)
    return f.astype(">f4" if big else "<f4").tobytes(), f


def cards(text, ebcdic):
    return text.encode("cp037" if ebcdic else "ascii")


def card_lines(lead, line_end=""):
    lines = ["%s%2d %s" % (lead, i + 1, "SEISMIC LINE 12 SURVEY DATA" if i < 3 else "") for i in range(40)]
    return "".join(("%-" + str(80 - len(line_end)) + "s") % l + line_end for l in lines)


CYRILLIC = "Сейсмический профиль 12, данные съёмки, обработка и миграция"


def utf8_cards(text):
    """Cards of UTF-8 text, 80 bytes each, no character cut."""
    out = b""
    for i in range(40):
        card = ("C%2d %s" % (i + 1, text)).encode("utf-8")
        while len(card) > 80:
            card = card.decode("utf-8")[:-1].encode("utf-8")
        out += card.ljust(80, b" ")
    return out


def utf8_cards_cut(text):
    """Cards of UTF-8 text cut by bytes at 80, each inside a two-byte letter."""
    out = b""
    for i in range(40):
        pad = ""
        while True:
            card = ("C%2d %s%s" % (i + 1, pad, text * 2)).encode("utf-8")
            if card[79] >= 0xC0:
                break
            pad += " "
        out += card[:80]
    return out


def utf8_run_on(text):
    """UTF-8 text run on from card to card by bytes: cards end and begin
    inside letters."""
    run = "".join("C%2d %s. " % (i + 1, text) for i in range(40)).encode("utf-8")
    return run[:3200]


FREE = "Velocity model exported from the interpretation project on 2024-03-11 by the model builder.\n"

# The 3200 bytes of each kind of text header.
HEADERS = {
    "ebcdic": cards(card_lines("C"), True),
    "ascii": cards(card_lines("C"), False),
    "free": FREE.encode("ascii").ljust(3200, b"\0"),
    "free_spaces": (FREE * 3).encode("ascii").ljust(3200, b" "),
    "lines": cards(card_lines("Line", "\n")[:3200], False),
    "nul": b"\0" * 3200,
    "spaces": b" " * 3200,
    "cyrillic": utf8_cards(CYRILLIC),
    "cyrillic_cut": utf8_cards_cut(CYRILLIC),
    "cyrillic_run_on": utf8_run_on(CYRILLIC),
}


def binary_header(big, samples, fmt=1, fields=()):
    e = ">" if big else "<"
    b = bytearray(400)
    b[16:18] = struct.pack(e + "h", INTERVAL)
    b[20:22] = struct.pack(e + "H", samples & 0xFFFF)
    b[24:26] = struct.pack(e + "h", fmt)
    for offset, f, value in fields:
        b[offset:offset + struct.calcsize(e + f)] = struct.pack(e + f, value)
    return bytes(b)


def trace_header(big, samples, number):
    e = ">" if big else "<"
    h = bytearray(240)
    h[0:4] = struct.pack(e + "i", number)
    h[28:30] = struct.pack(e + "h", 1)
    h[114:116] = struct.pack(e + "H", samples & 0xFFFF)
    h[116:118] = struct.pack(e + "h", INTERVAL)
    return bytes(h)


def write(folder, name, text, big, kind, traces, samples, fields=(), stanzas=(), lengths=None, fmt=1,
          extra_headers=0, counts=None, tail=b""):
    """lengths: the samples of each trace where they vary; counts: what each
    trace header says where it is not the trace's length; tail: bytes after
    the last trace."""
    out, ref = [text, binary_header(big, samples, fmt, fields)] + list(stanzas), []
    for t in range(traces):
        n = lengths[t] if lengths else samples
        data, true = sample_bytes(kind, t, n, big)
        out += [trace_header(big, counts[t] if counts else n, t + 1), b"\0" * 240 * extra_headers, data]
        ref.append(true)
    out.append(tail)
    with open(os.path.join(folder, name + ".sgy"), "wb") as f:
        f.write(b"".join(out))
    np.concatenate(ref).astype("<f4").tofile(os.path.join(folder, name + ".ref"))


def stanza(line, ebcdic):
    """A card padded with NUL bytes to 3200."""
    return cards(line, ebcdic).ljust(3200, b"\0")


def line_fed(lines, ebcdic):
    """Cards of 79 characters and a line feed each, then blanks."""
    return cards("".join("%-79s\n" % l for l in lines).ljust(3200), ebcdic)


def write_headers(folder):
    for header, text in HEADERS.items():
        for kind in ("ramp", "wave", "narrow", "levels", "unnormalised", "tiny"):
            for big in (True, False):
                name = "%s_%s_%s" % (header, kind, "big" if big else "little")
                write(folder, name, text, big, kind, 20, 200)


def write_layouts(folder):
    for big in (True, False):
        end = "big" if big else "little"
        for enc in ("ascii", "ebcdic"):
            ebcdic = enc == "ebcdic"
            text = HEADERS[enc]
            # Revision 0 with one stanza padded with NUL bytes.
            write(folder, "rev0_padded_%s_%s" % (enc, end), text, big, "wave", 100, 200,
                  fields=[(304, "h", 1)], stanzas=[stanza("C EXTENDED TEXT OF THE SURVEY", ebcdic)])
            # The same stanza exactly five traces long.
            write(folder, "rev0_padded_whole_%s_%s" % (enc, end), text, big, "wave", 20, 100,
                  fields=[(304, "h", 1)], stanzas=[stanza("C EXTENDED TEXT OF THE SURVEY", ebcdic)])
            # Count -1: NUL-padded stanzas, and cards ending in line feeds.
            rev1 = [(300, "H", 0x0100), (302, "h", 1), (304, "h", -1)]
            write(folder, "endtext_padded_%s_%s" % (enc, end), text, big, "wave", 30, 200, fields=rev1,
                  stanzas=[stanza("C EXTENDED TEXT", ebcdic), stanza("((SEG: EndText))", ebcdic)])
            write(folder, "endtext_line_fed_%s_%s" % (enc, end), text, big, "wave", 30, 200, fields=rev1,
                  stanzas=[line_fed(["C EXTENDED TEXT", "C MORE TEXT"], ebcdic), line_fed(["((SEG: EndText))"], ebcdic)])
        # Revision 2: 70000 samples a trace, the 2-byte field holding its low 16 bits.
        rev2 = [(300, "H", 0x0200), (302, "h", 1), (68, "i", 70000), (96, "I", 0x01020304)]
        write(folder, "rev2_long_%s" % end, HEADERS["ebcdic"], big, "wave", 6, 70000, fields=rev2)
        # The extended interval overrides the 2-byte one.
        write(folder, "rev2_interval_%s" % end, HEADERS["ebcdic"], big, "wave", 6, 200,
              fields=[(300, "H", 0x0200), (302, "h", 1), (96, "I", 0x01020304), (72, "d", 2000.0)])
        # Traces of 420 to 580 samples under a binary header of 500.
        lengths = [500, 420, 580, 450, 500, 560, 480, 520]
        write(folder, "varying_%s" % end, HEADERS["ebcdic"], big, "wave", 8, 500,
              fields=[(300, "H", 0x0100), (302, "h", 0)], lengths=lengths)
        # The flag says varying, the traces are all of one length.
        write(folder, "flag0_fixed_%s" % end, HEADERS["ebcdic"], big, "wave", 8, 500,
              fields=[(300, "H", 0x0100), (302, "h", 0)])


def revision(major, minor, big):
    """The revision field as written: the major byte, then the minor."""
    return (300, "H", major << 8 | minor if big else minor << 8 | major)


CONSTANT = 0x01020304
# Format codes of revision 2 that this reader does not read, and one that
# is no code.
UNREAD_CODES = [4, 6, 7, 9, 10, 11, 12, 15, 16, 4242]


def write_codes(folder):
    """Revision 2 files of every format code, without the byte-order
    constant, with it, and with it byte-reversed (the rest of the header in
    the file's order)."""
    for big in (True, False):
        end = "big" if big else "little"
        constants = {"bare": [], "constant": [(96, "I", CONSTANT)], "reversed": [(96, "I", 0x04030201)]}
        for how, extra in constants.items():
            fields = [revision(2, 0, big)] + extra
            for code in UNREAD_CODES:
                write(folder, "code%d_%s_%s" % (code, how, end), HEADERS["ebcdic"], big, "ramp", 20, 200,
                      fields=fields, fmt=code)
            if how != "bare":
                write(folder, "code1_%s_%s" % (how, end), HEADERS["ebcdic"], big, "wave", 20, 512, fields=fields)
                write(folder, "code3_%s_%s" % (how, end), HEADERS["ebcdic"], big, "int16", 20, 1000, fields=fields,
                      fmt=3)


def write_revisions(folder):
    """Revision 2.1 as written, major byte then minor, in both orders: two
    additional trace headers, and a count beyond 16 bits."""
    for big in (True, False):
        end = "big" if big else "little"
        rev21 = [revision(2, 1, big), (302, "h", 1)]
        write(folder, "rev21_headers_%s" % end, HEADERS["ebcdic"], big, "wave", 60, 200,
              fields=rev21 + [(306, "i", 2)], extra_headers=2)
        write(folder, "rev21_long_%s" % end, HEADERS["ebcdic"], big, "wave", 6, 70000,
              fields=rev21 + [(68, "i", 70000)])


def write_lengths(folder):
    """Lengths that change late or realign, stray counts in files of one
    length, one-byte samples with the interval in the trace headers only,
    and a count of -1 whose stanza is UTF-8."""
    for big in (True, False):
        end = "big" if big else "little"
        text = HEADERS["ebcdic"]
        write(folder, "join_late_%s" % end, text, big, "ramp", 5000, 100, lengths=[100] * 4500 + [150] * 500)
        pair = [500] * 200
        pair[99:101] = [480, 520]
        write(folder, "realigned_%s" % end, text, big, "wave", 200, 500, lengths=pair)
        junk = np.random.default_rng(11 if big else 12).integers(-32768, 32768, 100).tolist()
        junk[0] = 1
        for kind, fmt in (("int16", 3), ("int8", 8)):
            write(folder, "junk_counts_%s_%s" % (kind, end), text, big, kind, 100, 5000, fmt=fmt, counts=junk)
        # Many short traces under junk counts, some of which put a header
        # where a trace would end.
        many = np.random.default_rng(13 if big else 14).integers(-32768, 32768, 20000).tolist()
        many[0] = 1
        write(folder, "junk_counts_short_%s" % end, text, big, "int16", 20000, 50, fmt=3, counts=many)
        for kind, fmt in (("int16", 3), ("int8", 8)):
            write(folder, "interval0_%s_%s" % (kind, end), text, big, kind, 10, 500, fmt=fmt,
                  fields=[(16, "h", 0)])
        write(folder, "endtext_utf8_%s" % end, HEADERS["ascii"], big, "wave", 30, 200,
              fields=[revision(1, 0, big), (302, "h", 1), (304, "h", -1)],
              stanzas=[utf8_cards(CYRILLIC), stanza("((SEG: EndText))", False)])


def write_guesses(folder):
    """Two IEEE traces of 41 samples within -300..300 under code 1."""
    for big in (True, False):
        for header in ("ebcdic", "ascii"):
            write(folder, "short_%s_%s" % (header, "big" if big else "little"), HEADERS[header], big, "short", 2, 41)


def write_counts(folder):
    """2-byte counts above 32,767 in both count fields, revision 1; one the
    traces do not hold."""
    for big in (True, False):
        end = "big" if big else "little"
        rev1 = [revision(1, 0, big), (302, "h", 1)]
        write(folder, "count40000_int16_%s" % end, HEADERS["ebcdic"], big, "int16", 3, 40000, fmt=3, fields=rev1)
        write(folder, "count65535_int8_%s" % end, HEADERS["ebcdic"], big, "int8", 2, 65535, fmt=8, fields=rev1)
        write(folder, "count65535_ieee_%s" % end, HEADERS["ascii"], big, "ramp", 2, 65535, fmt=5, fields=rev1)
        write(folder, "count40000_short_%s" % end, HEADERS["ebcdic"], big, "int16", 3, 40000, fmt=3, fields=rev1,
              lengths=[1000] * 3)


def write_stated_layout(folder):
    """Revision 2's byte offset of the first trace (400 bytes of padding
    after the binary header, and after an extended stanza), its trace count
    with two traces of zero bytes after the counted ones, and an interval of
    62.5 microseconds."""
    for big in (True, False):
        end = "big" if big else "little"
        rev2 = [revision(2, 0, big), (302, "h", 1), (96, "I", CONSTANT)]
        write(folder, "rev2_offset_%s" % end, HEADERS["ebcdic"], big, "wave", 10, 200,
              fields=rev2 + [(320, "Q", 4000)], stanzas=[b"\0" * 400])
        write(folder, "rev2_offset_texts_%s" % end, HEADERS["ebcdic"], big, "wave", 10, 200,
              fields=rev2 + [(304, "h", 1), (320, "Q", 7200)],
              stanzas=[stanza("C EXTENDED TEXT", True), b"\0" * 400])
        write(folder, "rev2_count_%s" % end, HEADERS["ebcdic"], big, "wave", 10, 200,
              fields=rev2 + [(312, "Q", 10)], tail=b"\0" * 2 * (240 + 800))
        write(folder, "rev2_fraction_%s" % end, HEADERS["ebcdic"], big, "wave", 10, 200,
              fields=rev2 + [(16, "h", 62), (72, "d", 62.5)])
        write(folder, "rev2_offset_beyond_%s" % end, HEADERS["ebcdic"], big, "wave", 10, 200,
              fields=rev2 + [(320, "Q", 1 << 40)])


def write_shifts(folder):
    """Lengths whose changes cancel out, so that the traces after them lie
    where the binary header puts them again and those between are shifted:
    early in the file, and past the first 4096 traces under a fixed-length
    flag of 0; a join after trace 20,000."""
    for big in (True, False):
        end = "big" if big else "little"
        text = HEADERS["ebcdic"]
        lengths = [500] * 1000
        lengths[49], lengths[299] = 490, 510
        write(folder, "cancel_early_%s" % end, text, big, "wave", 1000, 500, lengths=lengths)
        lengths = [500] * 10000
        lengths[6004], lengths[6094] = 490, 510
        write(folder, "cancel_flag0_%s" % end, text, big, "wave", 10000, 500, lengths=lengths,
              fields=[revision(1, 0, big), (302, "h", 0)])
        write(folder, "join_20000_%s" % end, text, big, "ramp", 25000, 50, lengths=[50] * 20000 + [60] * 5000)


def write_refused(folder):
    # Revision 2 whose extended count the length does not fit, while the
    # 2-byte field does.
    write(folder, "rev2_count_misfit", HEADERS["ebcdic"], True, "wave", 10, 300,
          fields=[(300, "H", 0x0200), (302, "h", 1), (68, "i", 65836), (96, "I", 0x01020304)])


GROUPS = {"headers": write_headers, "layouts": write_layouts, "codes": write_codes, "revisions": write_revisions,
          "lengths": write_lengths, "guesses": write_guesses, "counts": write_counts,
          "stated_layout": write_stated_layout, "shifts": write_shifts, "refused": write_refused}


def main():
    folder = sys.argv[1]
    for group in sys.argv[2:] or GROUPS:
        GROUPS[group](folder)


if __name__ == "__main__":
    main()
