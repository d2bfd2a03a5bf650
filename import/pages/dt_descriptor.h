// One field of a data-type page: where in the loaded text a value lies.
// The pages, the preview, the templates and the reformat all speak of
// positions in the file through this record. Lines count from 0; -1 marks
// an unset position and -2 the beginning or end of the file.
//
// What each kind keeps in line, start and end:
// - DT_IDENT: the line after the identifier's line, the identifier's first
//   and last column; for text picked in the preview (a name, a KB, a null
//   value) the picked line + 1 and the first and last picked column.
// - DT_VALUE: a typed value; positions as for picked text.
// - DT_LINE: the line, 0, 0 (after a pick: the line, 0, the release column).
// - DT_BOF_EOF: -2, -2, -2.
// - DT_COLUMN: the first data line of the section, the field number, the
//   last data line (-2 for the file's beginning and end).
#pragma once
#include "platform/types.h"

#include <cstdint>
#include <cstdio>

enum dt_desc_kind : int32_t {
    DT_IDENT = 1,   // found by an identifier (or text picked in the preview)
    DT_VALUE = 3,   // a typed value
    DT_LINE = 4,    // a line number
    DT_BOF_EOF = 5, // the beginning or the end of the file
    DT_COLUMN = 6,  // a data column: line = first data line, start = field, end = last data line
};

constexpr int32_t dt_unset = -1;
constexpr int32_t dt_file_edge = -2;
constexpr size_t dt_key_size = 40;
constexpr size_t dt_ident_size = 48;

struct dt_descriptor {
    char key[dt_key_size];   // the field's name, also its template key
    plat::hwnd control;      // the page control that shows the field
    plat::hwnd next_control; // receives the focus after a pick
    dt_desc_kind kind;
    char ident[dt_ident_size];
    int32_t line;
    int32_t start;
    int32_t end;
};

// A descriptor is resolved when none of its positions is unset.
inline bool dt_resolved(const dt_descriptor& d) {
    return d.line != dt_unset && d.start != dt_unset && d.end != dt_unset;
}

// Every position unset (-1, -1, -1).
inline void dt_unresolve(dt_descriptor& d) {
    d.line = d.start = d.end = dt_unset;
}

// The descriptor a page starts from: its key, controls and first kind, no
// identifier, every position unset.
inline dt_descriptor dt_make(const char* key, plat::hwnd control, plat::hwnd next_control,
                             dt_desc_kind kind) {
    dt_descriptor d{};
    std::snprintf(d.key, sizeof d.key, "%s", key ? key : "");
    d.control = control;
    d.next_control = next_control;
    d.kind = kind;
    dt_unresolve(d);
    return d;
}

// A column descriptor built on the spot by the reformat.
inline dt_descriptor dt_column(int32_t first_line, int32_t field, int32_t last_line) {
    dt_descriptor d{};
    d.kind = DT_COLUMN;
    d.line = first_line;
    d.start = field;
    d.end = last_line;
    return d;
}
