// Trimming, case-blind comparison and replacement in the caller's own
// character buffers.
#pragma once
#include <string>

// Cuts trailing white space in place; returns the first character that is
// not white space (a pointer into the same text).
char* str_trim(char* text);

// The same trimming with the rest moved to the start of the buffer.
char* str_trim_inplace(char* text);

// Removes leading and trailing blanks (only ' ') in place.
void str_trim_blanks(char* text);

// 1 when either text is missing; otherwise the comparison (negative, 0,
// positive) of trimmed, upper-cased copies.
int str_cmp_trim_nocase(const char* a, const char* b);

// The trimmed, upper-cased copy that comparison works on: two texts compare
// equal exactly when their keys are equal, so a hash of keys finds equal
// texts among many without comparing each pair.
std::string str_key_trim_nocase(const char* text);

// Replaces every `from` by `to` in the first `length` characters of the
// buffer (or up to its NUL); the result, at most `length` characters and a
// NUL, is written back over the buffer, which must hold length + 1 bytes.
char* str_replace_all(char* buffer, int length, const char* from, const char* to);
