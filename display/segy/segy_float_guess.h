// Telling IBM from IEEE floats by the samples themselves, for files whose
// format code says IBM while their writer stored IEEE (or the other way
// round, as the kind of their text cards would suggest).
#pragma once
#include <cstdint>

enum segy_float_kind : int { SEGY_FLOATS_UNSURE = -1, SEGY_FLOATS_IBM = 0, SEGY_FLOATS_IEEE = 1 };

// The kind of count 4-byte words (in the file's byte order, big-endian when
// big): the reading under which every non-zero word is a normal value of a
// sensible size, or UNSURE when too few words differ to tell. An IBM float
// always has a non-zero leading hex digit, which IEEE words read as IBM
// lack about once in sixteen; IBM words read as IEEE stay normal, so a set
// that passes as both is IBM once enough different words have passed.
segy_float_kind segy_guess_float_kind(const uint8_t* words, int64_t count, bool big);
