// Curve labels of one Reformat: the labels of the new curves made unique
// among themselves and, when a well is updated, against its existing
// curves; the three dialogs in which the user reviews them ("Create New
// Well - Curve Labels", "Update Existing Well - Curve Labels", "Duplicate
// Curve Label"); and the final curve array built from the decisions.
//
// What stays true:
// - New curve k of the set is curve slot k of the builder: both are the
//   cross-reference rows that are imported (skip 0) and carry a label, in
//   row order.
// - Nothing here touches the well file. An existing curve the user chose to
//   overwrite keeps its record until the run is saved; the set says which
//   records go (see label_set_deletions).
//
// What the save must do with the set, in update mode and only once the run
// has passed all its checks: once the new curves are written, delete from
// the well's data set 0 the record (type, instance) of every entry that
// label_set_deletions lists (each overwritten curve and its +10000 and
// +20000 companions), except a record a new curve has just replaced. The
// new curve that replaces an overwritten one already carries its instance
// in the assembled array, so writing it gives it the old curve's place.
#pragma once
#include <cstddef> // before xref_entry.h, which uses size_t

#include "import/xref/xref_entry.h"
#include "platform/types.h"
#include "store/well/curve_records.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

constexpr size_t curve_label_size = 41;
// Longest label a curve can carry (its descriptor keeps 39 characters).
constexpr size_t curve_label_limit = 39;

// Status of an existing curve.
constexpr int32_t LABEL_KEEP = -1;      // stays as it is
constexpr int32_t LABEL_COMPANION = -2; // goes with the curve it belongs to
// k >= 0: overwritten by new curve k.

struct existing_curve_label {
    char label[curve_label_size];
    int32_t instance;
    int32_t status;
    int32_t type;
};

struct new_curve_label {
    char source[curve_label_size]; // "Column #3"
    char label[curve_label_size];
    int32_t import; // 1 import, 0 leave out
    int32_t instance;
};

struct curve_label_set {
    std::vector<existing_curve_label> existing;
    std::vector<new_curve_label> incoming;
};

// The new curves of a set by label: which ones read the same as a given
// label (trimmed, case-blind), in set order. A section may have thousands
// of columns, so a label is found by its key instead of by comparing it
// with every other; whoever renames a new curve tells the index.
class new_label_index {
  public:
    explicit new_label_index(const std::vector<new_curve_label>& incoming);
    // The new curves whose label reads as `label`, in set order.
    std::vector<size_t> holders(const char* label) const;
    // New curve j, which read as `before`, now reads as `after`.
    void relabel(size_t j, const char* before, const char* after);

  private:
    std::unordered_map<std::string, std::set<size_t>> by_key_;
};

// True for a cross-reference row that makes a new curve.
bool xref_row_imported(const xref_entry& row);

// Fills the set: the existing curves with status LABEL_KEEP, and one new
// curve per imported row with its source name, label and import flag 1.
void build_label_set(curve_label_set& set, int existing_count, const well_log* existing,
                     std::span<const xref_entry> rows);

// Renames clashing labels without asking: first against the existing
// curves, else among the new ones. Sets every new instance (1 unless
// renamed). True when a label changed.
bool rename_clashing_labels(curve_label_set& set);

// The label the review names when new labels repeat one another: of all
// pairs of equal labels, the pair whose first label comes first, then whose
// second does; the second one, in its own spelling. None when all differ.
const char* first_repeated_label(const curve_label_set& set);

// rename_clashing_labels, then the review dialog when a label changed: the
// update dialog when the well has curves, else the new-well dialog. 1 when
// the labels are settled, 0 when the user cancelled.
int resolve_curve_labels(plat::hwnd window, curve_label_set& set);

// The final curve array: the existing curves kept, in order, then the new
// curves imported, each with its label and instance from the set (a curve
// that overwrites one takes its instance); instances are then made unique
// per curve type. Curves left out are dropped. `fresh` holds one curve per
// new entry of the set. The number of curves in the array.
long assemble_curve_array(const curve_label_set& set, std::vector<well_log>&& existing,
                          std::vector<well_log>&& fresh, std::vector<well_log>& result);

// Raises the instance of a later curve of the same type and instance until
// every (type, instance) is unique.
void make_instances_unique(std::vector<well_log>& curves);

// The records the save deletes before it writes the curves.
struct curve_record_key {
    int32_t type;
    int32_t instance;
};
std::vector<curve_record_key> label_set_deletions(const curve_label_set& set);

// "%s%d" of a label and a number, the label shortened so that the number
// still fits within curve_label_limit characters.
void numbered_label(char* out, const char* label, int number);

// ---- the dialogs ----

// Controls of "Create New Well - Curve Labels" (1380) and "Update Existing
// Well - Curve Labels" (1360): four rows of a read-only source edit and a
// label edit, a scroll bar, and (1360) the list of the well's labels.
enum : int {
    IDD_NEW_WELL_LABELS = 1380,
    NWL_SCROLL = 1382,
    NWL_SOURCE_FIRST = 1383,
    NWL_LABEL_FIRST = 1387,
    NWL_HELP = 1381,
    IDD_UPDATE_WELL_LABELS = 1360,
    UWL_EXISTING_LIST = 1361,
    UWL_HELP = 1362,
    UWL_SOURCE_FIRST = 1363,
    UWL_LABEL_FIRST = 1367,
    UWL_SCROLL = 1120,
    LABEL_ROWS = 4,
};

// Controls of "Duplicate Curve Label" (1346).
enum : int {
    IDD_DUPLICATE_LABEL = 1346,
    DUP_SOURCE = 15030,
    DUP_OVERWRITE = 15031,
    DUP_CREATE_NEW = 15032,
    DUP_NEW_LABEL = 15033,
    DUP_DO_NOT_IMPORT = 15034,
    DUP_HELP = 15035,
};

// The parameter of the two label dialogs.
struct label_dialog_params {
    curve_label_set* set;
    int32_t top = 0;     // first row shown
    bool hooked = false; // the dialog's key hook is installed
    bool shown = false;  // the rows show the curves (not after a refused hook)
};

// The parameter of the duplicate dialog: existing curve a against new
// curve j.
struct duplicate_label_params {
    curve_label_set* set;
    int32_t existing;
    int32_t incoming;
};

intptr_t NewWellLabelsDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
intptr_t UpdateWellLabelsDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam,
                                 intptr_t lparam);
intptr_t DuplicateLabelDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
