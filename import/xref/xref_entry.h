// One row of the curve cross-reference: which curve type a data column of
// the log section holds, the label it is stored under, its unit system and
// whether it is imported. The cross-reference dialog makes and confirms the
// rows; the log curve builder reads the confirmed ones.
#pragma once
#include "store/well/curve_types.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t GENERAL_CURVE_TYPE = 30000;
constexpr size_t xref_label_size = 40;

struct xref_entry {
    // The data column: among the data columns without the depth column
    // while the dialog is open, among all data columns once confirmed.
    int32_t column;
    int32_t shifted; // 1 when `column` was moved past the depth column
    crvtype_entry curve_type;
    char label[xref_label_size];
    int32_t units; // 0 metric, 1 imperial, -1 none
    int32_t skip;  // 0 import, 1 do not import, -1 none
};
