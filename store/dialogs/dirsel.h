// The folder chooser: the classic file dialog on the template 15624 with a
// hook that takes the folder shown when the user presses OK. A context menu
// on the folder list (1121) offers "New Directory" (command 15623), which
// runs the "Create New Directory" dialog (template 15621, edit 15622); the
// work-area selector uses that menu and dialog on its own folder list.
#pragma once
#include "platform/ui/messages.h"

enum : int {
    DIRSEL_TEMPLATE = 15624,
    DIRSEL_FOLDER_LIST = 1121,
    DIRSEL_NEWDIR_TEMPLATE = 15621,
    DIRSEL_NEWDIR_EDIT = 15622,
    DIRSEL_NEWDIR_COMMAND = 15623,
};
constexpr int dirsel_folder_size = 1024;

// Starts in the folder the buffer (1024 bytes) holds; 1 when the user
// confirmed another folder, which then fills the buffer ending with '/';
// 0 on Cancel, on the starting folder unchanged, or on a file picked.
int dirsel_select(plat::hwnd owner, char* folder);
intptr_t dirsel_hook(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
// The "New Directory" menu at a screen position, on behalf of the window.
void dirsel_menu(int x, int y, plat::hwnd window);
// "Create New Directory": the initialisation value is the current folder.
// Ends with OK once the folder is made; dirsel_new_folder then names it.
intptr_t dirsel_newdir_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
const char* dirsel_new_folder();
