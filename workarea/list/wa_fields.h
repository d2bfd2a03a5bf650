// Reading the fields of entry texts: one field's value by its label, the
// labels of all fields of a set of entries (their union, which the
// work-area selector shows as columns) with where each entry holds each
// value, and the values of a set of labels.
#pragma once
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

// Where an entry's text holds the value of one union label: the offset of
// the value in the text and its length, or an offset of -1 when the entry
// has no such field.
struct wa_field_slot {
    int pos = -1;
    int length = 0;
};

// An entry's slots by union position.
struct wa_field_view {
    std::vector<wa_field_slot> slots;
    bool has(size_t index) const { return index < slots.size() && slots[index].pos >= 0; }
    std::string_view value(std::string_view text, size_t index) const {
        return has(index) ? text.substr(slots[index].pos, slots[index].length) : std::string_view{};
    }
};

// The value of a field found by its label (':' added when missing) anywhere
// in the text, up to its DEL: 0, or -1 with an empty value.
int wa_get_field(std::string* value, std::string_view text, const char* label);

// The index of the label in the union, appended when new.
int add_field_to_list(const std::string& label, std::vector<std::string>& labels);

// Adds the labels of an entry (its type label, then FILENAME and every
// field after it; never TYPE) to the union and makes its view. Returns 0,
// or -2 when the text has no TYPE field (the view then holds the first
// field only).
int get_union_of_fields(std::string_view text, wa_field_view* view,
                        std::vector<std::string>& labels);

// For each criterion, its label and the entry's value for that label
// (empty when the entry has none).
std::vector<ddinfo_entry> wa_gather_values(std::string_view text,
                                           const std::vector<ddinfo_entry>& criteria);
