// Names for new files that do not exist yet in a folder. A name handed out
// is also kept for a while, so that two calls, in one thread or in several,
// never hand out the same name before the first caller has created it.
#pragma once

#include <string>
#include <string_view>

// The names that writers here and in other processes fill beside their
// target before publishing it whole: prefix, this process's id, '-' and a
// counter, both decimal. Every call in every process gets a name of its own.
std::string numbered_name(std::string_view prefix);
// Whether a file name (no folder) is prefix followed by "<process>-<counter>"
// and nothing else, so that cleaning up never takes a look-alike name.
bool is_numbered_name(std::string_view name, std::string_view prefix);

// *result = a new text: the folder (one trailing separator removed), '/',
// a number in lower-case hexadecimal, '.' and the extension (a leading
// point skipped, at most 19 characters). The number starts at the current
// time and grows while the name is taken. The caller frees it (free()).
// Out of memory: 1000002 under "gettempfile" and *result none. Returns 1, or 0.
int gettempfile(const char* folder, const char* extension, char** result);

// An 8.3 name free in the folder: the stem cut to 8 characters or filled up
// to 8 with random characters, lower-cased, then '.' and a counter 000 to
// 999. When every counter is taken, new random characters are drawn (a few
// dozen times at most; once when the stem leaves no room for them). The
// buffer receives the 12-character name and 1 is returned; 0 and 1000500
// under "make_temp_name" when no free name was found.
int make_temp_name(const char* stem, char* result, const char* folder);

// With an extension (a leading point skipped, lower-cased) the name is the
// 8 characters, '.' and the extension; random characters are drawn again
// while the name is taken (a bounded number of times). Without an
// extension it works as make_temp_name. The buffer must hold 10 characters
// more than the extension. 0 and 1000500 under "make_temp_name_ext" when no
// free name was found.
int make_temp_name_ext(const char* stem, char* result, const char* folder, const char* extension);
