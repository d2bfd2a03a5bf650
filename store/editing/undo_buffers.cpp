// Backups and undo of well data: one template per step, instantiated for
// each kind of data under its own names.
#include "store/editing/undo_buffers.h"

#include "store/base/errors.h"
#include "store/base/plist.h"
#include "store/well/curve_records.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Copies the current data into the copy, making the copy when there is none.
// The copy takes its own rows; when memory runs out there is no copy.
template <class T, class Copy> void backup(const char* name, std::unique_ptr<T>* current, std::unique_ptr<T>* copy, Copy assign) {
    if (!current || !copy || !*current) return;
    try {
        if (!*copy) *copy = std::make_unique<T>();
        assign(**copy, **current);
    } catch (const std::bad_alloc&) {
        copy->reset();
        err_set(name, ERR_MEMORY, nullptr, nullptr);
    }
}

template <class T> void backup(const char* name, std::unique_ptr<T>* current, std::unique_ptr<T>* copy) {
    backup(name, current, copy, [](T& to, const T& from) { to = from; });
}

// Exchanges data and copy; each takes its rows along, nothing is copied.
template <class T> int exchange(std::unique_ptr<T>* current, std::unique_ptr<T>* copy) {
    if (!current || !copy || !*copy) return 0;
    std::swap(*current, *copy);
    return 1;
}

template <class T> void release(std::unique_ptr<T>* copy) {
    if (copy) copy->reset();
}

} // namespace

void undo_backup_tops(std::unique_ptr<tops_set>* current, std::unique_ptr<tops_set>* copy) {
    backup("undo_backup_tops", current, copy);
}
void undo_backup_tvd(std::unique_ptr<tvd_data>* current, std::unique_ptr<tvd_data>* copy) {
    backup("undo_backup_tvd", current, copy);
}
void undo_backup_cshot(std::unique_ptr<cshot_set>* current, std::unique_ptr<cshot_set>* copy) {
    backup("undo_backup_cshot", current, copy);
}
void undo_backup_align(std::unique_ptr<align_data>* current, std::unique_ptr<align_data>* copy) {
    backup("undo_backup_align", current, copy);
}
void undo_backup_deviation(std::unique_ptr<deviation>* current, std::unique_ptr<deviation>* copy) {
    backup("undo_backup_deviation", current, copy);
}

void undo_backup_pressure(std::unique_ptr<pressure_table>* current, std::unique_ptr<pressure_table>* copy) {
    backup("undo_backup_pressure", current, copy, [](pressure_table& to, const pressure_table& from) {
        to.units = from.units;
        to.time_stamp = from.time_stamp;
        std::copy(std::begin(from.text), std::end(from.text), std::begin(to.text));
        size_t n = std::min(from.rows.size(), pressure_max_rows);
        to.rows.reserve(pressure_max_rows);
        to.rows.assign(from.rows.begin(), from.rows.begin() + static_cast<std::ptrdiff_t>(n));
    });
}

int undo_tops(std::unique_ptr<tops_set>* current, std::unique_ptr<tops_set>* copy) { return exchange(current, copy); }
int undo_tvd(std::unique_ptr<tvd_data>* current, std::unique_ptr<tvd_data>* copy) { return exchange(current, copy); }
int undo_cshot(std::unique_ptr<cshot_set>* current, std::unique_ptr<cshot_set>* copy) { return exchange(current, copy); }
int undo_deviation(std::unique_ptr<deviation>* current, std::unique_ptr<deviation>* copy) {
    return exchange(current, copy);
}

int undo_align(std::unique_ptr<align_data>* current, std::unique_ptr<align_data>* copy) {
    if (!current || !copy || !*current) return 0;
    if (*copy) return exchange(current, copy);
    // No copy yet: the alignment is emptied and what it held is kept.
    try {
        auto emptied = std::make_unique<align_data>();
        *copy = std::move(*current);
        *current = std::move(emptied);
    } catch (const std::bad_alloc&) {
        err_set("undo_align", ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    return 1;
}

void undo_free_tops(std::unique_ptr<tops_set>* copy) { release(copy); }
void undo_free_tvd(std::unique_ptr<tvd_data>* copy) { release(copy); }
void undo_free_cshot(std::unique_ptr<cshot_set>* copy) { release(copy); }
void undo_free_align(std::unique_ptr<align_data>* copy) { release(copy); }
void undo_free_deviation(std::unique_ptr<deviation>* copy) { release(copy); }
void undo_free_pressure(std::unique_ptr<pressure_table>* copy) { release(copy); }

// ---- curves ------------------------------------------------------------------

int undo_saves_trace_copy(int type) {
    return type == 5002 || type == 5004 || type == 5005 || (type >= 5016 && type <= 5019) ||
           (type >= 5025 && type <= 5028) || (type >= 5033 && type <= 5036);
}

namespace {

// The curve a node's undo works on: its converted trace copy for the trace
// kinds, else the curve itself; none when the node has no curve.
well_log* undo_target(const curve_node* node) {
    if (!node || !node->curve) return nullptr;
    return undo_saves_trace_copy(node->curve->type) ? node->time_copy : node->curve;
}

} // namespace

void undo_backup_crv(curve_node* node) {
    well_log* target = undo_target(node);
    if (!target) return;
    try {
        if (!node->companion) node->companion = new well_log();
        // Samples, traces, per-trace arrays and text items are all copied:
        // the copy shares nothing with the curve.
        *node->companion = *target;
    } catch (const std::bad_alloc&) {
        delete node->companion;
        node->companion = nullptr;
        err_set("undo_backup_crv", ERR_MEMORY, nullptr, nullptr);
    }
}

int undo_crv(curve_node* node) {
    if (!node || !node->companion) return 0;
    well_log* target = undo_target(node);
    if (!target) return 0;
    // The node keeps its pointers; the two curves trade their contents.
    std::swap(*target, *node->companion);
    return 1;
}

void undo_free_crv_list(plist* list) {
    if (!list) return;
    for (void* p = plist_first(list); p; p = plist_step(PLIST_NEXT, p)) {
        auto* node = static_cast<curve_node*>(p);
        if (node->reverse != 0 || !node->companion) continue;
        delete node->companion;
        node->companion = nullptr;
    }
}
