// Line readers over an open file, each leaving the file just after the line
// it read.
#pragma once
#include <cstdio>

// The line with its line end cut to size - 1 characters, and a terminator;
// none when nothing could be read. A line ends at a CR or LF, and one more
// CR or LF right after it belongs to the same line end ("a\n\nb" is the
// line "a\n\n" and then "b").
char* read_text_line(char* buffer, int size, FILE* file);
// The line without its end, tabs expanded to the next multiple of 8
// columns, never longer than size - 1 characters.
char* read_line_tabs(char* buffer, int size, FILE* file);
// The leading run of printable characters and tabs, up to one CR and one LF
// in either order; returns its length (0 for no file, no buffer, a size of
// 0 or 65535 and more).
int read_printable_line(FILE* file, char* buffer, int size);
// Removes white space at both ends in place.
char* str_trim_space(char* text);
