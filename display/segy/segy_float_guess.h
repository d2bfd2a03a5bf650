// Telling IBM from IEEE floats by the samples themselves, for files whose
// format code says IBM while their writer may have stored IEEE (ASCII cards
// suggest IEEE, little-endian files hold IEEE as a rule).
//
// The evidence: an IBM float always has a non-zero leading hex digit, so a
// normalised IBM word read as IEEE never falls in a band [2^(2k+1),
// 1.125 x 2^(2k+1)). IEEE samples spread across such a band fill it. A band
// left empty between two populated neighbours of the same width is
// evidence for IBM; a filled band with values of its sign below it (a
// range across it, or one ending inside it) is evidence for IEEE; an empty
// band the values do not reach on both sides (a range ending at its edge),
// and a filled one with no values below it (a narrow range inside it, or
// unnormalised IBM words of one exponent, which fill the band and the ones
// above alone: a word whose leading hex digit is 0 is a valid IBM number)
// are no evidence at all. Distinct words count, not samples, so quantised
// data and repeated values weigh no more than their few levels. Words with
// a zero fraction are zero under IBM and count for nothing.
//
// Quantised data of 8-bit levels touch too few bands; there the words
// themselves tell: when nearly all read as IBM whole numbers in -127..127,
// each distinct one that read as IEEE is no whole number is evidence for
// IBM (IEEE samples give such words only as strays).
#pragma once
#include <cstdint>

enum segy_float_kind : int { SEGY_FLOATS_UNSURE = -1, SEGY_FLOATS_IBM = 0, SEGY_FLOATS_IEEE = 1 };

// Log-likelihood (natural log) of IBM over IEEE for count 4-byte words in
// the file's byte order (big-endian when big); 0 when nothing tells.
double segy_float_log_odds(const uint8_t* words, int64_t count, bool big);
// IBM or IEEE when the log odds pass segy_float_decisive either way, else
// UNSURE.
segy_float_kind segy_guess_float_kind(const uint8_t* words, int64_t count, bool big);
// Odds of about 3 x 10^6 to one: beyond reasonable doubt.
inline constexpr double segy_float_decisive = 15.0;
