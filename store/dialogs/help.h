// Help: one way for every dialog of the library to reach the help viewer.
// help_init finds the help folder (GENERAL/HELP_PATH) and the topic ranges
// (section HELP: keys "low,high", each naming a help file); help_show opens
// a file at its contents, index, search page or a topic; help_dlg_filter,
// run first by a dialog procedure, gives F1 and Shift+F1 help and the
// standard help commands 1000 (about), 1001 (search) and 1002 (keyword);
// the message hook tells a dialog's parent of its key presses with message
// 2306. The state is process-wide and belongs to the user-interface thread.
#pragma once
#include "platform/ui/messages.h"

constexpr unsigned HELP_KEY_MESSAGE = 2306;
enum : int { HELP_CMD_ABOUT = 1000, HELP_CMD_SEARCH = 1001, HELP_CMD_KEYWORD = 1002 };
enum : unsigned {
    HELP_CONTENTS = 0,
    HELP_TOPIC = 1,
    HELP_INDEX = 2,
    HELP_SEARCH = 3,
    HELP_SEARCH_FILE = 15999
};
constexpr int help_max_ranges = 100;
constexpr int help_about_count = 6;

struct help_range {
    char* file; // help folder + the key's value; none when the key has none
    int low;
    int high;
};

// 0; -1 when section HELP lists no key (everything else is set up).
int help_init(plat::hinstance instance, const char* default_file, const char* const* about_texts,
              int about_value);
void help_term();
// Always 1. The owner and page are not used: the viewer's owner is the
// desktop and a topic is found by its id.
int help_show(plat::hwnd owner, const char* file, unsigned command, uintptr_t data,
              const char* page);
void help_set_context(int topic);
// 0 or 1: the dialog procedure returns that at once; 2: it goes on itself.
int help_dlg_filter(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam, int context,
                    const char* page);
int msgfilter_hook_install(plat::hwnd dialog);
int msgfilter_hook_remove();
intptr_t help_msgfilter_proc(int code, uintptr_t wparam, intptr_t lparam);
// 0 when the desktop opened the document; -1 after a box.
int help_open_document(plat::hwnd owner, const char* path);
int help_show_release_notes();

// The state, for the dialogs that show it and for tests.
const char* help_folder();
const char* help_default_file();
const char* help_module_name();
int help_mode();
int help_current_context();
int help_range_count();
const help_range* help_range_at(int index);
