// The fill selection list: a modeless dialog whose owner-drawn list shows
// every pattern of a set as a swatch with its name. Each change of the
// selection is sent to the parent window at once as FILL_SELECT_CHOICE
// (lparam: the pattern id, or the list position when no pattern has the id
// the set lists there, or -1 for none); OK sends the choice once more and
// then FILL_SELECT_DONE, Cancel sends -1 and then FILL_SELECT_DONE; both
// close the list. What the parent does with them is the parent's.
//
// The set must stay alive while the list is open. While it is open the list
// is the library's current modeless dialog.
#pragma once
#include "display/fills/fill_set.h"
#include "platform/ui/messages.h"

#include <cstdint>

constexpr unsigned FILL_SELECT_CHOICE = 2027;
constexpr unsigned FILL_SELECT_DONE = 2029;
constexpr int FILL_SELECT_LIST = 15000;

// Shows the list for the set; the kept value is left as it is. Returns the
// dialog, or 0 with the report on the error stack.
plat::hwnd fill_select_open(plat::hwnd parent, int* kept, const fill_set* set);
intptr_t fill_select_dlg_proc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
// Paints one item: its pattern over the whole item, its name at the top left.
void fill_select_paint_item(const plat::draw_item_struct* item, const fill_set* set, int index);
// The value a list position stands for (see above).
int32_t fill_select_value(const fill_set* set, int position);
