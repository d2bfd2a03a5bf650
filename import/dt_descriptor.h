// One field of a data-type page: where in the loaded text a value lies.
// The pages, the preview, the templates and the reformat all speak of
// positions in the file through this record. Lines count from 0; -1 marks
// an unset position and -2 the beginning or end of the file.
#pragma once
#include "platform/types.h"

#include <cstdint>

enum dt_desc_kind : int32_t {
    DT_IDENT = 1,   // found by an identifier (or text picked in the preview)
    DT_VALUE = 3,   // a typed value
    DT_LINE = 4,    // a line number
    DT_BOF_EOF = 5, // the beginning or the end of the file
    DT_COLUMN = 6,  // a data column: line = first data line, start = field, end = last data line
};

constexpr int32_t dt_unset = -1;
constexpr int32_t dt_file_edge = -2;

struct dt_descriptor {
    char key[40];            // the field's name, also its template key
    plat::hwnd control;      // the page control that shows the field
    plat::hwnd next_control; // receives the focus after a pick
    dt_desc_kind kind;
    char ident[48];
    int32_t line;
    int32_t start;
    int32_t end;
};

// A column descriptor built on the spot by the reformat.
inline dt_descriptor dt_column(int32_t first_line, int32_t field, int32_t last_line) {
    dt_descriptor d{};
    d.kind = DT_COLUMN;
    d.line = first_line;
    d.start = field;
    d.end = last_line;
    return d;
}
