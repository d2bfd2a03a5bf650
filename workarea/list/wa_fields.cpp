/*
 * Finds labelled fields inside the text of a list entry, where each value runs from a colon to the
 * next DEL. wa_get_field copies out one value by label, and wa_gather_values does so for a set of
 * criteria. get_union_of_fields instead records positions, indexed by a label list that callers
 * can share between entries; the positions hold only for the text they were taken from.
 */
#include "workarea/list/wa_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t npos = std::string_view::npos;

// The slot of the value that starts after `colon`, up to its DEL.
wa_field_slot slot_after(std::string_view text, size_t colon, size_t* end) {
    *end = text.find(wa_field_end, colon + 1);
    size_t stop = *end == npos ? text.size() : *end;
    return {static_cast<int>(colon + 1), static_cast<int>(stop - colon - 1)};
}

void put_slot(wa_field_view* view, size_t index, wa_field_slot slot) {
    // Grows in steps of ten: index 20 makes 30 slots.
    if (index >= view->slots.size()) view->slots.resize((index / 10 + 1) * 10);
    view->slots[index] = slot;
}

void shrink(wa_field_view* view) {
    size_t used = view->slots.size();
    // A negative pos marks a slot without a field. Only those at the end are cut, so gaps in
    // between keep the indexes right.
    while (used > 0 && view->slots[used - 1].pos < 0)
        --used;
    view->slots.resize(std::max<size_t>(used, 1));
}

} // namespace

int wa_get_field(std::string* value, std::string_view text, const char* label) {
    value->clear();
    std::string wanted = label ? label : "";
    if (wanted.find(':') == std::string::npos) wanted += ':';
    // The first occurrence counts, even inside a longer label: "NAME" is looked up as "NAME:" and
    // is also found in "WELLNAME:". Pass the label in full.
    size_t at = text.find(wanted);
    size_t colon = at == npos ? npos : text.find(':', at);
    size_t end = colon == npos ? npos : text.find(wa_field_end, colon + 1);
    // A value without its DEL counts as missing, and *value stays empty.
    if (end == npos) return -1;
    value->assign(text.substr(colon + 1, end - colon - 1));
    return 0;
}

int add_field_to_list(const std::string& label, std::vector<std::string>& labels) {
    auto at = std::find(labels.begin(), labels.end(), label);
    if (at != labels.end()) return static_cast<int>(at - labels.begin());
    // Labels are only ever appended, so an index handed out earlier stays valid.
    labels.push_back(label);
    return static_cast<int>(labels.size() - 1);
}

int get_union_of_fields(std::string_view text, wa_field_view* view,
                        std::vector<std::string>& labels) {
    view->slots.assign(20, wa_field_slot{});
    size_t colon = text.size() > 2 ? text.find(':', 2) : npos;
    if (colon == npos) {
        view->slots.resize(1);
        return -2;
    }
    size_t end;
    int first = add_field_to_list(std::string(text.substr(2, colon - 2)), labels);
    put_slot(view, static_cast<size_t>(first), slot_after(text, colon, &end));
    // The TYPE field is the one after the first; its value may be of any
    // length, so the fields after it are found by their terminators.
    size_t type = end == npos ? npos : text.find("TYPE:", end + 1);
    size_t pos = type == npos ? npos : text.find(wa_field_end, type);
    // Without a terminated TYPE field, only the first field's slot is kept.
    if (pos == npos) {
        shrink(view);
        return -2;
    }
    // pos stands on a DEL. In DEL "OUWIAPI:42" DEL "]" the label is "UWIAPI" and its slot has
    // length 2; the "]" after the next DEL ends the loop.
    while (pos + 2 < text.size() && text[pos + 1] != ']') {
        size_t start = pos + 2; // after DEL and the presence letter
        colon = text.find(':', start);
        if (colon == npos) break;
        std::string label(text.substr(start, std::min<size_t>(colon - start, 29)));
        int index = add_field_to_list(label, labels);
        wa_field_slot slot = slot_after(text, colon, &end);
        // Slot 0 belongs to the first label of the shared list, so a later field that repeats that
        // label does not overwrite it.
        if (index > 0) put_slot(view, static_cast<size_t>(index), slot);
        if (end == npos) break;
        pos = end;
    }
    shrink(view);
    return 0;
}

std::vector<ddinfo_entry> wa_gather_values(std::string_view text,
                                           const std::vector<ddinfo_entry>& criteria) {
    std::vector<ddinfo_entry> out(criteria.size());
    std::string value;
    for (size_t i = 0; i < criteria.size(); ++i) {
        std::memcpy(out[i].code, criteria[i].code, sizeof out[i].code);
        out[i].code[sizeof out[i].code - 1] = '\0';
        // The result is ignored: a missing field leaves an empty value, which matches an empty
        // criterion. The output keeps the order of the criteria, so callers can compare by index.
        wa_get_field(&value, text, out[i].code);
        std::snprintf(out[i].value, sizeof out[i].value, "%s", value.c_str());
    }
    return out;
}
