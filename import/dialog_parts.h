// What the import dialog calls in the parts built beside it: the
// inter-process link with the suite's other applications. The dialog
// attaches at start-up, hands every message no handler took to the
// dispatcher first, and the reformat detaches after each save.
#pragma once
#include "platform/types.h"

#include <cstdint>

// Registers the window in the link's slot; the dialog does not look at the
// result.
int ipc_attach(plat::hwnd window, int slot);
// Nonzero when the message belonged to the link and is finished; a close
// request ends the dialog with `cancel_id`.
int ipc_dispatch(plat::hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam,
                 int cancel_id);
int ipc_detach();
