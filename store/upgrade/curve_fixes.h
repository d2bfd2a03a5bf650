// The repairs that curves of old-revision files need, on curves in memory.
// The well conversion writes each curve a repair changed; the cross-section
// conversion rebuilds the whole file from memory. Both hand their curves in
// as a list of pointers, in the order the file gave them.
#pragma once
#include "store/well/curve_records.h"
#include "store/well/curve_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using curve_refs = std::span<well_log* const>;

// Which curves a repair looks at: the one-dimensional ones only (well files)
// or every curve (cross sections).
enum class curve_scope { one_d, all };

// Indices of the curves a repair changed, in list order.
using changed_curves = std::vector<size_t>;

// The key of a curve record within its data set.
struct curve_key {
    int32_t type, instance;
    bool operator==(const curve_key&) const = default;
};

// Gives every curve of the scope whose instance is 0 or less the next free
// instance of its type code, in list order; sets bit 1 of flag word 2 on
// the curves that bit 5 of flag word 1 marks; recodes the +10000 and
// +20000 companions to the primary curve's code and instance. Keys in
// reserved belong to records the list does not hold (curves that could not
// be read): no curve is given one of them.
changed_curves fix_instances(curve_refs logs, curve_scope scope, std::span<const curve_key> reserved = {});
// Makes each curve's name unique (ignoring case and surrounding blanks),
// from the last curve to the first, by appending instance + k.
changed_curves fix_names(curve_refs logs, curve_scope scope);
// Curves on a logarithmic scale whose samples (but nulls) are all 6.0 or
// less held base-10 logarithms: their samples become the values.
changed_curves fix_log_samples(curve_refs logs);
// Clears the three stored display ranges of every curve.
changed_curves clear_ranges(curve_refs logs);
// Sets every curve's stored display attribute from the curve type list (2
// for a type the list does not hold).
changed_curves set_attributes(curve_refs logs, const crvtype_list* list);
// The smallest top and the largest bottom depth of the scope's curves in
// the given unit; none without such curves.
struct depth_range {
    float top;
    float bottom;
};
std::optional<depth_range> curves_depth_range(curve_refs logs, curve_scope scope, int units);

// The curve type list of the user's folder (USER_PATH of [K47]); empty, with
// the stack clear, when there is none or it cannot be read. The caller frees
// it with crvtype_list_free.
crvtype_list user_curve_list();
