/*
 * Orders the selector's entries by up to ten keys and keeps those keys between uses. A folder's
 * sort-order file is decoded into labels and directions, which are held process-wide under one
 * lock. Applying them to a state turns each label into a position in the state's union of labels,
 * so the union must be filled before keys are read or applied. Sorting pairs each entry with its
 * field view, compares by position and puts the texts back in order.
 */
#include "workarea/selector/wa_sort.h"

#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/dialogs/number_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>

namespace {

std::mutex remembered_lock;
std::vector<wa_sort_key> remembered_keys;
bool remembered_known = false;

// The shorter text comes first when it is the start of the longer one: "Ab" against "abc" gives
// -1. Bytes go through unsigned char because tolower is undefined for most negative values.
int compare_nocase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = std::tolower(static_cast<unsigned char>(a[i]));
        int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Whether a value counts as a number for sorting, and its value. Negative
// values fall below the lower bound and count as texts.
bool sort_number(std::string_view text, double* value) {
    std::string s(text);
    if (!chkstr_real(s.data())) return false;
    *value = std::strtod(s.c_str(), nullptr);
    return *value >= -1e-99 && *value <= 1e99;
}

// The first comparison that needs this value parses it and stores the outcome; later ones in the
// same sort reuse it. The number means something only when the result is true.
bool item_number(const wa_sort_item& item, int pos, double* value) {
    if (item.is_number[pos] < 0) {
        double v = 0;
        item.is_number[pos] = sort_number(item.view->value(*item.text, pos), &v) ? 1 : 0;
        item.number[pos] = v;
    }
    *value = item.number[pos];
    return item.is_number[pos] == 1;
}

// Entries that have the field come before those that lack it, and numbers before texts: "9", "10",
// "abc", missing. Two entries without the field tie, which leaves the decision to the next key.
int compare_key(const wa_sort_item& a, const wa_sort_item& b, int pos) {
    bool ha = a.view->has(pos), hb = b.view->has(pos);
    if (ha != hb) return ha ? -1 : 1;
    if (!ha) return 0;
    double va, vb;
    bool na = item_number(a, pos, &va), nb = item_number(b, pos, &vb);
    if (na != nb) return na ? -1 : 1;
    if (na) return va < vb ? -1 : (va > vb ? 1 : 0);
    return compare_nocase(a.view->value(*a.text, pos), b.view->value(*b.text, pos));
}

bool of_type(const wa_entry& text, const char* type) {
    std::string value;
    wa_get_field(&value, text, "TYPE");
    return compare_nocase(wa_trim(value), type) == 0;
}

void set_key(wa_sort_state* state, int k, const std::string& label, int pos, bool descending) {
    std::snprintf(state->keys[k], sizeof state->keys[k], "%s", label.c_str());
    state->positions[k] = pos;
    state->descending[k] = descending ? 1 : 0;
}

int union_position(const wa_sort_state& state, const char* label) {
    auto at = std::find(state.fields.begin(), state.fields.end(), label);
    return at == state.fields.end() ? -1 : static_cast<int>(at - state.fields.begin());
}

} // namespace

const char* wa_sort_file_name(int mode) {
    switch (mode) {
    case WASEL_WELLS:
    case WASEL_WELLS_PICK:
    case WASEL_WELLS_MULTI:
        return "wawell.srt";
    case WASEL_XSECS:
        return "waxsec.srt";
    case WASEL_DICTS:
        return "wadad.srt";
    default:
        return nullptr;
    }
}

std::vector<wa_sort_key> wa_sort_decode(std::string_view bytes) {
    namespace L = wa_sort_layout;
    std::vector<wa_sort_key> keys;
    if (bytes.size() < static_cast<size_t>(L::first_key)) return keys;
    int count = static_cast<signed char>(bytes[L::count.offset]);
    size_t pos = L::first_key;
    for (int k = 0; k < count && pos < bytes.size(); ++k) {
        // A record for "NAME" ascending has length 7: four letters, NUL, 1, NUL. The NUL is found
        // at 4, the direction is read at 5, and the next record starts 8 bytes on. A direction
        // byte that is absent or other than 1 means descending.
        size_t n = static_cast<unsigned char>(bytes[pos + L::key_length.offset]);
        if (pos + 1 + n > bytes.size()) break;
        std::string_view record = bytes.substr(pos + L::key_label, n);
        size_t nul = record.find('\0');
        wa_sort_key key;
        key.label =
            std::string(record.substr(0, std::min<size_t>(std::min(nul, record.size()), 40)));
        key.descending =
            !(nul != std::string_view::npos && nul + 1 < record.size() && record[nul + 1] == 1);
        keys.push_back(std::move(key));
        pos += 1 + n;
    }
    return keys;
}

std::string wa_sort_encode(const std::vector<wa_sort_key>& keys) {
    // 127 is the largest value the signed count byte holds. With labels cut to 40, the record
    // length is at most 43 and fits its byte too.
    size_t count = std::min<size_t>(keys.size(), 127);
    std::string out;
    out += static_cast<char>(count);
    out += '\0';
    for (size_t k = 0; k < count; ++k) {
        std::string label = keys[k].label.substr(0, 40);
        out += static_cast<char>(label.size() + 3);
        out += label;
        out += '\0';
        out += static_cast<char>(keys[k].descending ? 0 : 1);
        out += '\0';
    }
    return out;
}

std::vector<wa_sort_key> wa_sort_remembered(bool* known) {
    std::lock_guard<std::mutex> hold(remembered_lock);
    *known = remembered_known;
    return remembered_keys;
}

void wa_sort_keep(const std::vector<wa_sort_key>& keys, bool known) {
    std::lock_guard<std::mutex> hold(remembered_lock);
    remembered_keys = known ? keys : std::vector<wa_sort_key>{};
    remembered_known = known;
}

void wa_sort_read(const char* folder, wa_sort_state* state) {
    const char* name = wa_sort_file_name(state->mode);
    std::string bytes;
    std::vector<wa_sort_key> keys;
    if (name && plat::read_file(wa_item_path(folder ? folder : "", name), bytes))
        keys = wa_sort_decode(bytes);
    // A missing or unusable file clears the keys remembered from another folder, so applying them
    // falls back to the first label.
    wa_sort_keep(keys, !keys.empty());
    wa_sort_apply(state);
}

void wa_sort_apply(wa_sort_state* state) {
    bool known = false;
    std::vector<wa_sort_key> keys = wa_sort_remembered(&known);
    int count = 0;
    // Keys whose label is not in the union are dropped and the rest close up: remembered A, B, C
    // over the labels A and C gives A as key 0, C as key 1 and a count of 2.
    for (const wa_sort_key& key : keys) {
        if (count == wa_sort_max_keys) break;
        int pos = union_position(*state, key.label.c_str());
        if (pos >= 0) set_key(state, count++, key.label, pos, key.descending);
    }
    if (count == 0 && !state->fields.empty()) set_key(state, count++, state->fields[0], 0, false);
    state->key_count = count;
    for (int k = count; k < wa_sort_max_keys; ++k)
        set_key(state, k, wa_no_ordering, -1, false);
}

// Labels and directions stay as they are. A key missing from the new union gets -1, and
// comparisons pass over it until a later union has it again.
void wa_sort_map_keys(wa_sort_state* state) {
    for (int k = 0; k < state->key_count && k < wa_sort_max_keys; ++k)
        state->positions[k] = union_position(*state, state->keys[k]);
}

bool wa_sort_write(const char* folder, const wa_sort_state& state) {
    const char* name = wa_sort_file_name(state.mode);
    if (!name) return false;
    std::vector<wa_sort_key> keys;
    for (int k = 0; k < state.key_count && k < wa_sort_max_keys; ++k)
        keys.push_back({state.keys[k], state.descending[k] != 0});
    std::string path = wa_item_path(folder ? folder : "", name);
    // The keys are remembered only once the file has been replaced, so a failed write leaves the
    // earlier ones in force.
    if (path.empty() || !plat::replace_file(path, wa_sort_encode(keys))) return false;
    wa_sort_keep(keys, true);
    return true;
}

int wa_sort_compare(const wa_sort_state& state, const wa_sort_item& a, const wa_sort_item& b) {
    const bool first_down = state.key_count > 0 && state.descending[0];
    if (std::strcmp(state.selected_type, "*") != 0) {
        bool sa = of_type(*a.text, state.selected_type), sb = of_type(*b.text, state.selected_type);
        if (sa != sb) return (sa ? -1 : 1) * (first_down ? -1 : 1);
        // Two entries outside the selected type tie here, whatever the keys, and so keep their
        // list order.
        if (!sa) return 0;
    }
    for (int k = 0; k < state.key_count && k < wa_sort_max_keys; ++k) {
        int pos = state.positions[k];
        if (pos < 0) continue;
        int r = compare_key(a, b, pos);
        // The whole result is reversed, so under a descending key the entries lacking the field
        // come before those that have it.
        if (r != 0) return state.descending[k] ? -r : r;
    }
    return 0;
}

void wa_sort_entries(const wa_sort_state& state, std::vector<wa_entry>& entries,
                     const std::vector<wa_field_view>& views) {
    if (state.key_count <= 0 || entries.empty() || views.size() < entries.size()) return;
    std::vector<wa_sort_item> items;
    items.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t n = views[i].slots.size();
        items.push_back(
            {&entries[i], &views[i], std::vector<signed char>(n, -1), std::vector<double>(n, 0.0)});
    }
    std::stable_sort(items.begin(), items.end(), [&](const wa_sort_item& a, const wa_sort_item& b) {
        return wa_sort_compare(state, a, b) < 0;
    });
    // The items still point into the entries, so the sorted texts are copied aside before the
    // vector is replaced. Afterwards views[i] need no longer belong to entries[i].
    std::vector<wa_entry> sorted;
    sorted.reserve(entries.size());
    for (const wa_sort_item& item : items)
        sorted.push_back(*item.text);
    entries = std::move(sorted);
}

std::string wa_entry_first_value(std::string_view entry) {
    size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return {};
    std::string_view rest = entry.substr(colon + 1);
    return std::string(wa_trim(rest.substr(0, std::min(rest.find(wa_field_end), rest.size()))));
}
