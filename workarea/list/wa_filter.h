// Filtered entry lists: the entries of one kind of item from a folder's
// workarea.lst, with the union of their field labels, where each entry holds
// each field, and the dictionaries that describe items of that kind. This
// is what the work-area selector shows.
#pragma once
#include "workarea/list/wa_fields.h"
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

// Kinds of entry a filter selects (the selector's modes).
enum wasel_mode : int {
    WASEL_WELLS = 1,
    WASEL_XSECS = 2,
    WASEL_WAVELETS = 4,
    WASEL_DICTS = 8,
    WASEL_WELLS_PICK = 16,
    WASEL_PLOT_MODELS = 32,
    WASEL_AVO_MODELS = 64,
    WASEL_WELLS_MULTI = 1024,
};

// One dictionary of the kind a filter selects. Record 0 is always the
// catch-all "*" / "All Types".
struct wa_dd_record {
    char prefix[9] = {}; // the first 8 characters of the file name
    char name[26] = {};  // the dictionary entry's name, 25 characters at most
    char file[15] = {};  // its file name, 14 characters at most
};

struct wa_list_result {
    std::vector<wa_entry> entries;
    std::vector<std::string> fields; // union of the entries' labels
    std::vector<wa_dd_record> dicts;
    std::vector<wa_field_view> views; // one per entry
    void clear() { *this = wa_list_result{}; }
};

// The label a filter selects, or none.
const char* wa_filter_label(int filter);

// The dictionary kind of a filter (1 wells, 0 cross sections, 5 wavelets,
// -1 none) and the TYPE prefix of its dictionary entries. With filter 8 the
// kind comes from the dictionary filter text.
int wa_mode_dd_kind(int filter, const char* dd_filter, const char** prefix);

// 1 when the dictionary file of a dictionary entry (its file name with
// ".ddx", else ".000", in the folder) records the kind.
int wa_dd_file_kind(int kind, std::string_view entry, const std::string& folder);

// Whether a dictionary entry passes the dictionary filter (filter 8): any
// entry when the filter starts with a blank; else its TYPE agrees with the
// filter in 8 characters, or, for an older entry without a TYPE, its file
// in the data-dictionary folder records the filter's kind.
bool wa_dd_matches_filter(std::string_view entry, const char* dd_filter, int kind,
                          const std::string& dd_folder);
// Whether a dictionary entry is of the kind of another filter: its TYPE
// agrees with the kind's prefix in 8 characters, or, without a TYPE, its
// file in the work-area folder records the kind.
bool wa_dd_matches_kind(std::string_view entry, int kind, const char* prefix, const std::string& folder);

// Reads the folder's list for a filter. 0 on success (with error 1000011 on
// the stack when the list has no entries at all); -1 when there is no list
// (nothing on the stack), it is corrupt, or a fault is on the stack. After
// a failure every output is empty.
int get_work_area_list(const char* folder, int filter, const char* dd_filter, wa_list_result* out);

// The well and cross-section entries of a folder: 1, or 0 after a warning.
int get_workarea(const char* folder, std::vector<wa_entry>* wells, std::vector<wa_entry>* xsecs);
