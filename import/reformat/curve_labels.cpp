// Label renaming, the review dialogs' entry and the final curve array.
#include "import/reformat/curve_labels.h"

#include "import/dialog/text_store.h"
#include "store/dialogs/dialogs.h"
#include "store/base/strings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// A label kept to `limit` bytes, cut on a character boundary.
void copy_label(char* out, const char* text, size_t limit = curve_label_limit) {
    const std::string_view kept = text_prefix(text ? text : "", limit);
    std::snprintf(out, curve_label_size, "%.*s", int(kept.size()), kept.data());
}

// Renames new curve j to "%s%d" of `label` and `number` and tells the
// index. `label` may be the curve's own.
void number_label(curve_label_set& set, new_label_index& index, size_t j, const char* label,
                  int number) {
    new_curve_label& c = set.incoming[j];
    char before[curve_label_size];
    copy_label(before, c.label);
    char base[curve_label_size];
    copy_label(base, label);
    c.instance = number;
    numbered_label(c.label, base, number);
    index.relabel(j, before, c.label);
}

// New curves that repeat an existing curve's label are numbered on from
// that curve's instance, plus one, plus the other existing curves of its
// type. True when one was.
bool number_against_existing(curve_label_set& set, new_label_index& index) {
    std::unordered_map<int32_t, int> of_type;
    for (const existing_curve_label& e : set.existing)
        ++of_type[e.type];
    bool changed = false;
    for (const existing_curve_label& e : set.existing) {
        int b = e.instance + of_type[e.type];
        for (size_t j : index.holders(e.label)) {
            number_label(set, index, j, e.label, b++);
            changed = true;
        }
    }
    return changed;
}

// Each new curve in turn: every other new curve that reads as it does then
// is numbered from 2, in set order. True when one was.
bool number_among_new(curve_label_set& set, new_label_index& index) {
    bool changed = false;
    for (size_t i = 0; i < set.incoming.size(); ++i) {
        int counter = 2;
        for (size_t j : index.holders(set.incoming[i].label)) {
            if (j == i) continue;
            number_label(set, index, j, set.incoming[j].label, counter++);
            changed = true;
        }
    }
    return changed;
}

} // namespace

void numbered_label(char* out, const char* label, int number) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", number);
    const int room = int(curve_label_limit) - n;
    copy_label(out, label, room < 0 ? 0 : size_t(room));
    std::snprintf(out + std::strlen(out), curve_label_size - std::strlen(out), "%s", digits);
}

bool xref_row_imported(const xref_entry& row) {
    return row.skip == 0 && row.label[0] != '\0';
}

void build_label_set(curve_label_set& set, int existing_count, const well_log* existing,
                     std::span<const xref_entry> rows) {
    set = {};
    for (int i = 0; i < existing_count; ++i) {
        existing_curve_label e{};
        copy_label(e.label, existing[i].desc.name);
        e.instance = existing[i].instance;
        e.status = LABEL_KEEP;
        e.type = existing[i].type;
        set.existing.push_back(e);
    }
    for (const xref_entry& row : rows) {
        if (!xref_row_imported(row)) continue;
        new_curve_label c{};
        std::snprintf(c.source, sizeof c.source, "Column #%d", int(row.column) + 1);
        copy_label(c.label, row.label);
        c.import = 1;
        c.instance = 1;
        set.incoming.push_back(c);
    }
}

new_label_index::new_label_index(const std::vector<new_curve_label>& incoming) {
    for (size_t j = 0; j < incoming.size(); ++j)
        by_key_[str_key_trim_nocase(incoming[j].label)].insert(j);
}

std::vector<size_t> new_label_index::holders(const char* label) const {
    auto it = by_key_.find(str_key_trim_nocase(label));
    if (it == by_key_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

void new_label_index::relabel(size_t j, const char* before, const char* after) {
    std::string from = str_key_trim_nocase(before), to = str_key_trim_nocase(after);
    if (from == to) return;
    auto it = by_key_.find(from);
    if (it != by_key_.end() && it->second.erase(j) && it->second.empty()) by_key_.erase(it);
    by_key_[to].insert(j);
}

bool rename_clashing_labels(curve_label_set& set) {
    for (new_curve_label& c : set.incoming)
        c.instance = 1;
    new_label_index index(set.incoming);
    // A clash with the well is settled against the well alone.
    if (number_against_existing(set, index)) return true;
    return number_among_new(set, index);
}

const char* first_repeated_label(const curve_label_set& set) {
    std::unordered_map<std::string, size_t> first_of;
    size_t first = set.incoming.size(), second = 0;
    for (size_t j = 0; j < set.incoming.size(); ++j) {
        auto [it, fresh] = first_of.try_emplace(str_key_trim_nocase(set.incoming[j].label), j);
        if (fresh || it->second == SIZE_MAX) continue;
        if (it->second < first) {
            first = it->second;
            second = j;
        }
        it->second = SIZE_MAX; // later repeats of this label name no earlier pair
    }
    return first < set.incoming.size() ? set.incoming[second].label : nullptr;
}

int resolve_curve_labels(plat::hwnd window, curve_label_set& set) {
    if (!rename_clashing_labels(set)) return 1;
    label_dialog_params params{&set};
    const bool update = !set.existing.empty();
    intptr_t r = modal_parm_dialog(update ? UpdateWellLabelsDlgProc : NewWellLabelsDlgProc,
                                   update ? IDD_UPDATE_WELL_LABELS : IDD_NEW_WELL_LABELS, window,
                                   reinterpret_cast<intptr_t>(&params));
    return r == plat::idc_ok ? 1 : 0;
}

// Curves are taken in order: each keeps the first instance from its own up
// that no curve before it holds for its type. Instances a type has taken
// are kept by type, so that hundreds of curves of one type cost one look-up
// per step, not a pass over the curves before them.
void make_instances_unique(std::vector<well_log>& curves) {
    std::unordered_map<int32_t, std::unordered_set<int32_t>> taken;
    for (well_log& curve : curves) {
        std::unordered_set<int32_t>& of_type = taken[curve.type];
        while (of_type.contains(curve.instance))
            ++curve.instance;
        of_type.insert(curve.instance);
    }
}

long assemble_curve_array(const curve_label_set& set, std::vector<well_log>&& existing,
                          std::vector<well_log>&& fresh, std::vector<well_log>& result) {
    long total = 0;
    for (const existing_curve_label& e : set.existing)
        total += e.status == LABEL_KEEP;
    for (const new_curve_label& c : set.incoming)
        total += c.import == 1;
    result.clear();
    if (total <= 0) return total;
    result.reserve(size_t(total));
    std::vector<int32_t> instance(set.incoming.size());
    for (size_t k = 0; k < set.incoming.size(); ++k)
        instance[k] = set.incoming[k].instance;
    for (size_t i = 0; i < set.existing.size() && i < existing.size(); ++i) {
        int32_t status = set.existing[i].status;
        if (status == LABEL_KEEP)
            result.push_back(std::move(existing[i]));
        else if (status >= 0 && size_t(status) < instance.size())
            instance[size_t(status)] = set.existing[i].instance;
    }
    for (size_t k = 0; k < set.incoming.size() && k < fresh.size(); ++k) {
        if (set.incoming[k].import != 1) continue;
        well_log& log = fresh[k];
        copy_label(log.desc.name, set.incoming[k].label);
        log.instance = instance[k];
        result.push_back(std::move(log));
    }
    existing.clear();
    fresh.clear();
    make_instances_unique(result);
    return long(result.size());
}

std::vector<curve_record_key> label_set_deletions(const curve_label_set& set) {
    std::vector<curve_record_key> keys;
    for (const existing_curve_label& e : set.existing)
        if (e.status != LABEL_KEEP) keys.push_back({e.type, e.instance});
    return keys;
}
