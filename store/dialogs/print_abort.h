// The printing box: while a document prints, a small modeless dialog
// ("PrintDlgBox") shows the progress and lets the user cancel. The printing
// code sends the box message 2028 through the current modeless dialog;
// the abort procedure keeps messages flowing between pages and tells the
// printer to stop once the user has cancelled. One print job at a time.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"

enum : int { PRT_ABORT_BAR = 13170, PRT_ABORT_TEXT = 13171, PRT_ABORT_LABEL = 13172 };
// wparam 0: a bare "Cancel Printing" prompt; 1: bar position lparam;
// 2: the text lparam points to.
constexpr unsigned PRT_ABORT_MESSAGE = 2028;

void prt_abort_init(plat::hwnd owner, const char* caption, plat::hdc printer);
void prt_abort_end(plat::hwnd owner);
int prt_abort_proc(plat::hdc printer, int error);
intptr_t PrintAbortDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
// 1 once the user pressed a button of the box.
int prt_abort_user_abort();
