// One level of undo for the well editors. Before a change the editor keeps a
// deep copy of the data ("backup"); undo exchanges the data and the copy, so
// a second undo redoes the change. One backup, undo and release per kind of
// data: tops, TVD table, check-shot set, old alignment table, deviation
// survey, pressure table (backup only) and a displayed curve.
//
// The caller holds the current data and the copy as two owning pointers,
// either of which may be empty, and passes the addresses of both.
//
// What must stay true: a copy never shares rows or samples with the data it
// was taken from, so each is released exactly once; after a failed backup
// there is no copy, and a failed undo leaves both sides as they were. Only
// running out of memory is reported (1000002 under the operation's name).
#pragma once
#include "store/editing/curve_node.h"
#include "store/well/well_align_record.h"
#include "store/well/well_records.h"

#include <cstddef>
#include <memory>

struct plist;

// A pressure table has the shape of a TVD table; its copy keeps at most
// this many rows.
using pressure_table = tvd_data;
constexpr std::size_t pressure_max_rows = 1024;

void undo_backup_tops(std::unique_ptr<tops_set>* current, std::unique_ptr<tops_set>* copy);
void undo_backup_tvd(std::unique_ptr<tvd_data>* current, std::unique_ptr<tvd_data>* copy);
void undo_backup_cshot(std::unique_ptr<cshot_set>* current, std::unique_ptr<cshot_set>* copy);
void undo_backup_align(std::unique_ptr<align_data>* current, std::unique_ptr<align_data>* copy);
void undo_backup_deviation(std::unique_ptr<deviation>* current, std::unique_ptr<deviation>* copy);
void undo_backup_pressure(std::unique_ptr<pressure_table>* current, std::unique_ptr<pressure_table>* copy);

// 1 when exchanged; 0 when there is no copy or memory ran out. With no
// current data the copy becomes the current data and the copy is gone.
int undo_tops(std::unique_ptr<tops_set>* current, std::unique_ptr<tops_set>* copy);
int undo_tvd(std::unique_ptr<tvd_data>* current, std::unique_ptr<tvd_data>* copy);
int undo_cshot(std::unique_ptr<cshot_set>* current, std::unique_ptr<cshot_set>* copy);
int undo_deviation(std::unique_ptr<deviation>* current, std::unique_ptr<deviation>* copy);
// Without a copy the alignment is emptied and its content becomes the copy,
// so a second undo brings it back. 0 only with no alignment or no memory.
int undo_align(std::unique_ptr<align_data>* current, std::unique_ptr<align_data>* copy);

void undo_free_tops(std::unique_ptr<tops_set>* copy);
void undo_free_tvd(std::unique_ptr<tvd_data>* copy);
void undo_free_cshot(std::unique_ptr<cshot_set>* copy);
void undo_free_align(std::unique_ptr<align_data>* copy);
void undo_free_deviation(std::unique_ptr<deviation>* copy);
void undo_free_pressure(std::unique_ptr<pressure_table>* copy);

// Curves of a curve-list node. The node's companion slot holds the undo
// copy. Trace kinds are saved and restored through the node's converted copy
// (undo_saves_trace_copy), every other curve through the curve itself.
int undo_saves_trace_copy(int type);
void undo_backup_crv(curve_node* node);
int undo_crv(curve_node* node);
// Frees the undo copy of every node of a curve list that owns its buffers
// (a reversed node's buffers are its source's, released with the source).
void undo_free_crv_list(plist* list);
