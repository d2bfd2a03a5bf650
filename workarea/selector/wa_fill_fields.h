// The attribute form of a well or cross section: a dialog laid out at run
// time from the location system's data dictionary (labels, entry boxes and
// frames at the dictionary's rows and columns), whose values are checked
// against the fields' kinds, limits and choices, and which then gives the
// new file a generated name and a well its confirmed identifier. Also the
// save-as decision of an item whose name or file name is taken.
#pragma once
#include "platform/ui/messages.h"
#include "store/well/dd_codec.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"
#include "store/xsection/xsec_records.h"

#include <optional>
#include <string>
#include <vector>

enum : int {
    FILL_HELP = 14090,
    FILL_SELECT_DD = 14091,
    FILL_OK = 14160,
    FILL_CANCEL = 14161,
    FILL_BUILD = 14066,   // private: lay the form out
    FILL_EDIT_FIRST = 15000, // the entry box of field i is 15000 + i
};

// Runs the form for a well (well info given) or a cross section (cross-
// section info given). The attributes come in through `list` (may be empty)
// and go out there, one per dictionary field; a dictionary without fields
// is read from the data-dictionary folder (the info record's dictionary
// name). Returns the generated file name ("stem.ext"), or none when the
// user cancelled, no dictionary was found or the name was declined.
// `result_text` (may be none) receives the name's stem.
std::optional<std::string> fill_dd_fields(plat::hwnd owner, plat::hinstance instance,
                                          const char* folder, std::string* result_text,
                                          std::vector<ddinfo_entry>* list, well_info* winfo,
                                          xsec_info* xinfo, data_dict* dict);

intptr_t FILL_DD_FIELDS(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// The form's geometry for a dictionary, in pixels, with the character
// width given (the larger of 6 and the label font's "Z").
struct fill_geometry {
    int char_width = 6;
    int line_height = 15;
    int form_line = 23;
    int edit_x(const dd_field& f) const { return char_width * (f.entry_column + 1); }
    int edit_y(const dd_field& f) const { return (f.entry_row - 1) * form_line + 20; }
    int edit_width(const dd_field& f) const {
        return char_width * (f.width + 2) + (char_width + 1) / 2;
    }
    int buttons_y(int rows) const { return form_line * rows + 20; }
};

// Checks one value against its field (the text trimmed first): 0 when
// valid, with the stored form in *stored; else the message code (3000060
// not a number, 3000066 out of range, 3005133 not among the choices).
int fill_check_value(const dd_field& f, const std::string& text, std::string* stored);

// 0 to 3: 2 when an entry of the kind has the name, plus 1 when one has the
// file name; 243 when both are taken by two different entries and no entry
// has both.
int wa_name_file_taken(const char* folder, int kind, const char* name, const char* file);
// 0 to go on (with a new unused file name made in *file where needed), 1 to
// give up (the user declined).
int wa_save_as_decide(int taken, const char* type_word, const char* folder, const char* stem,
                      std::string* file);
