// Ordering the entries the work-area selector shows: up to ten keys, each a
// field label of the entries and ascending or descending, and optionally a
// dictionary type whose entries come first. The keys last read or written
// are remembered for the process; they can be kept per folder and kind of
// item in a sort-order file ("wawell.srt", "waxsec.srt", "wadad.srt").
#pragma once
#include "store/records/field_layout.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_filter.h"

#include <string>
#include <vector>

constexpr int wa_sort_max_keys = 10;
constexpr const char* wa_no_ordering = "NO ORDERING";

struct wa_sort_state {
    int mode = WASEL_WELLS;               // the selector mode listed
    std::vector<std::string> fields;      // union of the entries' labels
    char keys[wa_sort_max_keys][41] = {}; // key labels, "NO ORDERING" when unused
    int positions[wa_sort_max_keys] = {}; // union positions, -1 when unused or absent
    int descending[wa_sort_max_keys] = {};
    int key_count = 0;
    char selected_type[9] = "*"; // dictionary type listed first, "*" for all
    char dd_filter[9] = {};
    bool changed = false;
    std::vector<wa_dd_record> dicts;
};

// The sort-order file: a signed key count, a zero, then per key a length n
// (the bytes that follow: label length + 3), the label, NUL, 1 for ascending
// or 0 for descending, NUL.
namespace wa_sort_layout {
using layout::field;
using layout::ftype;
inline constexpr field count{0, 1, ftype::i8, "key count"};
inline constexpr field zero{1, 1, ftype::i8, "zero"};
inline constexpr int first_key = 2;
inline constexpr field key_length{0, 1, ftype::i8, "record length"};
inline constexpr int key_label = 1;
} // namespace wa_sort_layout

// One remembered key.
struct wa_sort_key {
    std::string label;
    bool descending = false;
};

// The sort-order file of a selector mode, or none.
const char* wa_sort_file_name(int mode);

// Decodes and encodes sort-order files (labels are cut to 40 characters).
// Decoding stops at the first record that does not fit; an empty result
// means no keys.
std::vector<wa_sort_key> wa_sort_decode(std::string_view bytes);
std::string wa_sort_encode(const std::vector<wa_sort_key>& keys);

// The remembered keys; `known` false when there are none.
std::vector<wa_sort_key> wa_sort_remembered(bool* known);
void wa_sort_keep(const std::vector<wa_sort_key>& keys, bool known);

// Reads the folder's sort-order file into the remembered keys, then applies
// them to the state.
void wa_sort_read(const char* folder, wa_sort_state* state);
// The state's keys from the remembered ones (those its entries carry), or
// else the first union label ascending.
void wa_sort_apply(wa_sort_state* state);
// The key positions for a new union.
void wa_sort_map_keys(wa_sort_state* state);
// Writes the folder's sort-order file and remembers the state's keys.
// False when the file cannot be written (nothing is then remembered).
bool wa_sort_write(const char* folder, const wa_sort_state& state);

// One entry while sorting: its text and view, and for each union position
// whether its value counts as a number (worked out once per sort).
struct wa_sort_item {
    const wa_entry* text;
    const wa_field_view* view;
    mutable std::vector<signed char> is_number; // -1 unknown, 0 text, 1 number
    mutable std::vector<double> number;
};

// <0, 0, >0: a before, equal to, after b.
int wa_sort_compare(const wa_sort_state& state, const wa_sort_item& a, const wa_sort_item& b);

// Orders the entry texts in place (views are not reordered). Ties keep
// their order in the list.
void wa_sort_entries(const wa_sort_state& state, std::vector<wa_entry>& entries,
                     const std::vector<wa_field_view>& views);

// The value of an entry's first field, trimmed: what a list box shows.
std::string wa_entry_first_value(std::string_view entry);
