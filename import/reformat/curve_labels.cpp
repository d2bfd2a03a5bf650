// Label renaming, the review dialogs' entry and the final curve array.
#include "import/reformat/curve_labels.h"

#include "store/dialogs/dialogs.h"
#include "store/base/strings.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

void copy_label(char* out, const char* text) {
    std::snprintf(out, curve_label_size, "%.*s", int(curve_label_limit), text ? text : "");
}

bool same_label(const char* a, const char* b) {
    return str_cmp_trim_nocase(a, b) == 0;
}

// The number an existing curve's clashing labels count from: its instance,
// plus one, plus the other existing curves of its type.
int first_free_number(const curve_label_set& set, size_t i) {
    const existing_curve_label& e = set.existing[i];
    int b = e.instance + 1;
    for (size_t k = 0; k < set.existing.size(); ++k)
        if (k != i && set.existing[k].type == e.type) ++b;
    return b;
}

} // namespace

void numbered_label(char* out, const char* label, int number) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", number);
    int room = int(curve_label_limit) - n;
    std::snprintf(out, curve_label_size, "%.*s%s", room < 0 ? 0 : room, label ? label : "", digits);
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

bool rename_clashing_labels(curve_label_set& set) {
    bool changed = false, matched_existing = false;
    for (new_curve_label& c : set.incoming)
        c.instance = 1;
    for (size_t i = 0; i < set.existing.size(); ++i) {
        const existing_curve_label& e = set.existing[i];
        int b = first_free_number(set, i);
        for (new_curve_label& c : set.incoming) {
            if (!same_label(c.label, e.label)) continue;
            c.instance = b;
            numbered_label(c.label, e.label, b);
            ++b;
            changed = matched_existing = true;
        }
    }
    if (matched_existing) return changed;
    for (size_t i = 0; i < set.incoming.size(); ++i) {
        int counter = 2;
        for (size_t j = 0; j < set.incoming.size(); ++j) {
            new_curve_label& c = set.incoming[j];
            if (j == i || !same_label(c.label, set.incoming[i].label)) continue;
            char base[curve_label_size];
            copy_label(base, c.label);
            c.instance = counter;
            numbered_label(c.label, base, counter);
            ++counter;
            changed = true;
        }
    }
    return changed;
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
        std::snprintf(log.desc.name, sizeof log.desc.name, "%.*s", int(curve_label_limit),
                      set.incoming[k].label);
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
