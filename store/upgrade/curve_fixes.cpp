// Curve repairs of old-revision files.
#include "store/upgrade/curve_fixes.h"

#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/dialogs/number_fields.h"
#include "store/well/view_coords.h"
#include "store/well/well_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The f1_ masks are tested against desc.flags1 and the f2_ masks against desc.flags2. The two
// companion marks sit in different words: the +10000 one in flags2, the +20000 one in flags1.
constexpr int32_t f1_primary = 1 << 1;
constexpr int32_t f1_control = 1 << 5;
constexpr int32_t f1_companion_20000 = 1 << 9;
constexpr int32_t f2_linear = 1 << 0;
constexpr int32_t f2_marked = 1 << 1;
constexpr int32_t f2_companion_10000 = 1 << 4;
constexpr int max_name_tries = 501;
// As a base-10 logarithm 6.0 stands for 1,000,000; one sample above it is enough to treat the
// curve as holding plain values.
constexpr float log_limit = 6.0f;
constexpr int32_t attribute_unknown = 2;

bool in_scope(const well_log* log, curve_scope scope) { return scope == curve_scope::all || !crv_is_2d(log->type); }

// Goes one past the highest instance in use, so gaps are not filled: instances 1 and 4 give 5.
// Instances of 0 or less never raise the result, which starts at 1. Every listed curve counts,
// whatever the scope.
int next_instance(curve_refs logs, int32_t type, std::span<const curve_key> reserved) {
    int32_t running = 1;
    for (const well_log* other : logs)
        if (other->type == type && other->instance >= running) running = other->instance + 1;
    for (const curve_key& k : reserved)
        if (k.type == type && k.instance >= running) running = k.instance + 1;
    return running;
}

bool is_reserved(std::span<const curve_key> reserved, curve_key k) {
    return std::find(reserved.begin(), reserved.end(), k) != reserved.end();
}

// One curve can be changed by several steps of a repair; its index is listed once, at the place of
// its first change.
void add_change(changed_curves* changes, size_t i) {
    if (std::find(changes->begin(), changes->end(), i) == changes->end()) changes->push_back(i);
}

void recode(well_log* companion, const well_log* primary, int32_t offset) {
    companion->type = primary->type + offset;
    companion->instance = primary->instance;
}

std::string trimmed(const char* text) {
    // The length is bounded by the name field, which may fill its array without a terminator.
    std::string s(text, strnlen(text, sizeof(crv_desc::name)));
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Expects a already trimmed; only b is trimmed here. Two blank names compare equal. The casts
// matter because tolower is undefined for negative char values.
bool same_name(const std::string& a, const char* b) {
    std::string t = trimmed(b);
    return a.size() == t.size() && std::equal(a.begin(), a.end(), t.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool name_taken(curve_refs logs, size_t self, const std::string& candidate) {
    std::string key = trimmed(candidate.c_str());
    for (size_t j = 0; j < logs.size(); ++j)
        if (j != self && same_name(key, logs[j]->desc.name)) return true;
    return false;
}

std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// The stored display ints of a descriptor by their offset in it: form A
// stores display[0] and display[6..10], form B display[0..5].
int32_t& stored_display(well_log* log, int offset) {
    // Turns a byte offset into an index of four-byte values. An offset 8 bytes past d_display1
    // gives n = 2: display[7] where index_kind is 0, display[2] otherwise.
    int n = (offset - crv_rec::d_display1.offset) / 4;
    return log->desc.display[log->index_kind == 0 && n > 0 ? n + 5 : n];
}

// Nulls are passed over, so a curve with no samples, or with nulls alone, also returns true. The
// smaller of the two counts keeps the loop inside the vector.
bool holds_logarithms(const well_log* log) {
    int n = std::min<int>(log->sample_count, static_cast<int>(log->samples.size()));
    for (int i = 0; i < n; ++i)
        if (log->samples[static_cast<size_t>(i)] != WELL_NULL && log->samples[static_cast<size_t>(i)] > log_limit)
            return false;
    return true;
}

} // namespace

// The loop numbers curves and notes the primary and its companions; recoding waits until it ends,
// since the primary may follow its companions in the list and may itself get a new instance. Where
// several curves carry the same mark, the last one counts. A primary of type 12, instance 3 gives
// companions (10012, 3) and (20012, 3).
changed_curves fix_instances(curve_refs logs, curve_scope scope, std::span<const curve_key> reserved) {
    changed_curves changes;
    well_log* primary = nullptr;
    long c10000 = -1, c20000 = -1;
    for (size_t i = 0; i < logs.size(); ++i) {
        well_log* log = logs[i];
        if (!in_scope(log, scope)) continue;
        if (log->instance <= 0) {
            log->instance = next_instance(logs, log->type, reserved);
            add_change(&changes, i);
        }
        // A curve marked as the +10000 companion can't serve as primary, even with the primary bit
        // set.
        if ((log->desc.flags1 & f1_primary) && !(log->desc.flags2 & f2_companion_10000)) primary = log;
        if (log->desc.flags2 & f2_companion_10000) c10000 = static_cast<long>(i);
        if (log->desc.flags1 & f1_companion_20000) c20000 = static_cast<long>(i);
        if (log->desc.flags1 & f1_control) {
            log->desc.flags2 |= f2_marked;
            add_change(&changes, i);
        }
    }
    // A companion whose new key an unread record holds keeps its own.
    if (c10000 >= 0 && primary && is_reserved(reserved, {primary->type + 10000, primary->instance})) c10000 = -1;
    if (c20000 >= 0 && primary && is_reserved(reserved, {primary->type + 20000, primary->instance})) c20000 = -1;
    if (primary && (c10000 >= 0 || c20000 >= 0)) {
        if (c10000 >= 0) {
            recode(logs[static_cast<size_t>(c10000)], primary, 10000);
            add_change(&changes, static_cast<size_t>(c10000));
        }
        if (c20000 >= 0) {
            recode(logs[static_cast<size_t>(c20000)], primary, 20000);
            add_change(&changes, static_cast<size_t>(c20000));
        }
    }
    return changes;
}

// Going backwards leaves the name with the earliest holder: of two curves "GR" with instances 1
// and 2, the last becomes "GR2" and the first then finds its name free. Names are compared with
// every other curve, including those outside the scope.
changed_curves fix_names(curve_refs logs, curve_scope scope) {
    changed_curves changes;
    for (size_t i = logs.size(); i-- > 0;) {
        well_log* log = logs[i];
        if (!in_scope(log, scope)) continue;
        std::string original(log->desc.name, strnlen(log->desc.name, sizeof log->desc.name));
        std::string candidate = original;
        bool renamed = false;
        for (int k = 0; k < max_name_tries && name_taken(logs, i, candidate); ++k) {
            // Each try starts from the original name, so numbers don't pile up: "GR2", then "GR3",
            // not "GR23".
            candidate = without_trailing_blanks(original + std::to_string(static_cast<long>(log->instance) + k));
            renamed = true;
        }
        if (!renamed) continue;
        // Clearing the whole field first removes the rest of a longer old name and, with the copy
        // one byte short of the field, keeps a terminator.
        std::memset(log->desc.name, 0, sizeof log->desc.name);
        std::memcpy(log->desc.name, candidate.data(), std::min(candidate.size(), sizeof log->desc.name - 1));
        add_change(&changes, i);
    }
    return changes;
}

// Meant to run once on a curve: a logarithm of 0.5 becomes about 3.16, which is still below the
// limit and would be converted again.
changed_curves fix_log_samples(curve_refs logs) {
    changed_curves changes;
    for (size_t i = 0; i < logs.size(); ++i) {
        well_log* log = logs[i];
        if (crv_is_2d(log->type) || (log->desc.flags2 & f2_linear) || !holds_logarithms(log)) continue;
        int n = std::min<int>(log->sample_count, static_cast<int>(log->samples.size()));
        antilog_values(0, n, log->samples.data());
        add_change(&changes, i);
    }
    return changes;
}

changed_curves clear_ranges(curve_refs logs) {
    changed_curves changes;
    for (size_t i = 0; i < logs.size(); ++i) {
        for (int offset : {124, 128, 132}) stored_display(logs[i], offset) = 0;
        changes.push_back(i);
    }
    return changes;
}

changed_curves set_attributes(curve_refs logs, const crvtype_list* list) {
    changed_curves changes;
    for (size_t i = 0; i < logs.size(); ++i) {
        well_log* log = logs[i];
        const crvtype_entry* type = list && list->entries ? find_curve_type(list, log->type) : nullptr;
        // Without a list, or for a type it lacks, the attribute is 2; otherwise a nonzero
        // unit_system picks attribute1 and zero picks attribute2.
        int32_t attribute = !type ? attribute_unknown : log->desc.unit_system != 0 ? type->attribute1 : type->attribute2;
        stored_display(log, 136) = attribute;
        changes.push_back(i);
    }
    return changes;
}

std::optional<depth_range> curves_depth_range(curve_refs logs, curve_scope scope, int units) {
    // Starts inverted, so that the first curve's depths replace both ends.
    depth_range r{999999.875f, -999999.875f};
    bool any = false;
    for (const well_log* log : logs) {
        if (!in_scope(log, scope)) continue;
        any = true;
        // Curves may differ in depth unit, so each depth is converted before it is compared.
        r.top = std::min(r.top, conv_depth_units(log->desc.depth_units, log->desc.top_depth, units));
        r.bottom = std::max(r.bottom, conv_depth_units(log->desc.depth_units, log->desc.bottom_depth, units));
    }
    if (!any) return std::nullopt;
    return r;
}
// The curve type list of the user's folder; empty when there is none.
crvtype_list user_curve_list() {
    crvtype_list list{nullptr, 0};
    char folder[1024] = {};
    char checked[1024] = {};
    if (read_sys_ini_key("K47", "USER_PATH", "", folder, sizeof folder) > 0 && folder[0] &&
        validate_path2(folder, checked, sizeof checked) == 0)
        get_curvelist(checked, &list);
    // Any fault on the stack discards the list, even one with entries, so a fault left from before
    // the call would also empty it. Resetting the pointer after the free keeps the caller's own
    // free off released memory.
    if (err_code() || !list.entries) {
        crvtype_list_free(&list);
        list = {nullptr, 0};
    }
    err_clear();
    return list;
}

