// File names and well identifiers made from a dictionary's templates.
//
// A template is a text of (code, length) pairs separated by '_'. A code of
// one character is a literal (or T, the dictionary's type letter, or V, the
// places of a base-36 counter in file names); a longer code names a
// dictionary field whose value is taken from the attribute list. A length
// text may carry a flag letter after a one-digit length: X (the value read as
// a number becomes one hex-like character) or L (the last characters of the
// value rather than the first). Lengths count characters: a value is read as
// UTF-8, a byte outside valid UTF-8 being a character of its own. In file
// names letters (outside ASCII too) stay, in lower case, ASCII digits stay,
// every other character becomes '-'.
#pragma once
#include "store/well/dd_codec.h"
#include "store/well/well_header.h"

constexpr int dd_filename_size = 1024;  // output of dd_gen_filename
constexpr int dd_wellid_size = 28;      // output of dd_gen_wellid: 27 bytes and NUL
constexpr int dd_template_limit = 1023; // longest length and longest joined text

// Makes the name (without folder) of a new file in `folder` from the file-name
// template and the attributes: pieces joined, a '.' placed after the 8th
// character (or appended to a shorter name), the counter places numbered
// past the greatest matching file of the folder. Asks before a name that
// would overwrite an existing file is used. The output is empty when the
// template is empty (error 3000047 on the stack), when the user declines, or
// when the existing file cannot be written.
//
// Field codes are looked up among the first entries of the list, as many as
// the dictionary has fields and the list holds (`count`).
void dd_gen_filename(const data_dict* dict, const ddinfo_entry* list, int count, char* out,
                     const char* folder);

// Makes a well identifier of at most 27 bytes, cut between two characters,
// from the well-identifier template. Empty with error 3000047 when the
// template is empty.
void dd_gen_wellid(const data_dict* dict, const ddinfo_entry* list, int count, char* out);

// The error code of an empty template.
constexpr int dd_err_empty_template = 3000047;
