// Data dictionary files (`.ddx`): reading and writing them, the display and
// position orders that readers build, and the repair of the standard fields
// of old well dictionaries.
//
// A `.ddx` file is a banner ending with a NUL, a header block, the field
// records and the box records. The text after the banner's first Ctrl-Z
// selects one of three stored forms; files are always written in the
// current one. The in-memory dictionary and the stored pieces are those of
// store/well/dd_codec.h.
//
// The display order that dd_read builds (a successor list over the fields,
// sorted by entry row and column) is kept per thread: each thread sees the
// order of its own last dd_read, so the work-area selector's workers and the
// dialog thread never meet in it.
#pragma once
#include "store/well/dd_codec.h"

// Banner of every file written: maker line, title line, Ctrl-Z, the version
// tag "A2" padded to ten characters, NUL.
constexpr int dd_banner_size = 82;
constexpr int dd_banner_limit = 1500; // longest banner read, NUL included

// Reads a `.ddx`. With `fields` none, only the banner and header are read.
// Otherwise allocates the fields (with their choice lists) and the boxes and
// stores them through `fields` and `boxes`. Returns 0, or the error code
// also left on the error stack (nothing is then stored through the arrays).
int rd_dd_file(const char* path, dd_header* header, dd_field** fields, dd_index_entry** boxes);

// Loads a dictionary for use: releases what *fields and *boxes hold, reads
// the file, builds this thread's display order and, when a field has a
// position, a new position order in *position_order. On failure the error is
// on the stack, *fields and *boxes are none and both counts are 0.
void dd_read(const char* path, dd_header* header, dd_field** fields, dd_index_entry** boxes,
             int32_t** position_order);

// dd_read into a data_dict that keeps the dictionary: its old arrays are
// released first and the display order moves into it. Returns 0 or the code.
int dd_read_dict(const char* path, data_dict* dict);

// Reads the header and fields only. Returns 0 or the error code.
int dd_read_header(const char* path, dd_header* header, dd_field** fields);

// Writes a dictionary in the current form. The file is written beside its
// final name and then put in place, so a failure leaves any earlier file
// whole. Returns 0 or the error code left on the stack ("DD_PUT_REC"):
// 1000004 for a dictionary that cannot be stored (a field record longer
// than 2004 bytes), 1000500 when the file cannot be written.
int wr_dd_file(const char* path, const dd_header* header, const dd_field* fields,
               const dd_index_entry* boxes);

// Rewrites the header block of an existing current-form file in place
// (fields and boxes stay). Reports nothing; returns 0, or -1 when the file
// cannot be opened, has no banner or is not in the current form.
int dd_rewrite_header(const char* path, const dd_header* header);

// Turns the KB elevation, latitude and longitude fields of an old well
// dictionary into real fields. Returns 1 when it changed them, else 0.
int dd_upgrade_numeric(dd_header* header, dd_field* fields);

// This thread's display order: the successor array of its last dd_read (or
// of an installed dictionary) and the index of the first field; none and 0
// when there is none.
const int32_t* dd_display_next();
int dd_display_head();
// Hands the array that the last dd_read built to the caller, who then owns
// it; none when there is none or the order was installed from a dictionary.
int32_t* dd_display_take();
// Shows the order of a stored dictionary (borrowed, not copied); the head is
// the one field that is no field's successor.
void dd_display_install(const data_dict* dict);
// Drops this thread's order (releasing it when dd_read built it).
void dd_display_clear();

// The one field that is no field's successor (0 when every field is one).
int dd_display_find_head(const int32_t* next, int count);
