// The error stack. The routine that meets a fault starts a report with
// err_set; each caller on the way out tests err_code and adds itself with
// err_trace; the top level shows the stack with a show operation and clears
// it. Each thread has its own stack, so a worker's report never clears or
// extends the dialog thread's; the module settings are shared and locked.
#pragma once
#include "platform/types.h"

#include <optional>
#include <string>
#include <vector>

// Codes of the library's own faults; 3000001 and above take their texts
// from the message file only.
enum err_codes : int {
    ERR_PASS = 1000001,
    ERR_MEMORY = 1000002,
    ERR_ARGUMENT = 1000004,
    ERR_INTERNAL = 1000005,
    ERR_FILE_MISSING = 1000006,
    ERR_SETTING = 1000009,
    ERR_NO_ENTRIES = 1000011,
    ERR_DIALOG = 1000300,
    ERR_CREATE = 1000500,
    ERR_OPEN = 1000501,
    ERR_WRITE = 1000502,
    ERR_CLOSE = 1000503,
    ERR_READ = 1000504,
    ERR_SEEK = 1000505,
    ERR_FILE_UNREADABLE = 1000506,
    ERR_PATH = 1000509,
    ERR_CONTENT = 1000516,
};

constexpr int err_stack_size = 16;
constexpr int err_name_size = 40;

struct err_entry {
    int code;
    char* message;              // owned by the stack, or none
    int help;                   // 1 when the message file says HELP=1
    char name[err_name_size];   // reporting routine, at most 39 characters
};

void err_init(plat::hinstance instance, plat::hwnd owner, const char* caption, const char* app_name);
void err_free();

void err_set(const char* name, int code, const char* text1, const char* text2);
void err_trace(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
int err_code();
int err_get(char** message);
void err_clear();

// The calling thread's stack, for the show operations and tests.
int err_depth();
const err_entry* err_entry_at(int index);

// Show operations: a box (and for the error form the tracking log). The
// error form returns the box result or, when the settings ask for the log to
// be opened, the editor's process id (0 when it could not be started).
int err_show(const char* name, int code, const char* text1, const char* text2);
void err_show_clear(const char* name, int code, const char* text1, const char* text2);
int err_warn(const char* name, int code, const char* text1, const char* text2);
void err_warn_clear(const char* name, int code, const char* text1, const char* text2);
int err_info(const char* name, int code, const char* text1, const char* text2);
void err_info_clear(const char* name, int code, const char* text1, const char* text2);
int err_show_retry(const char* name, int code, const char* text1, const char* text2);
int err_ask(const char* name, int code, const char* text1, const char* text2, int kind);
int err_ask_clear(const char* name, int code, const char* text1, const char* text2, int kind);
void err_log_clear(const char* name, int code, const char* text1, const char* text2);
// Writes a notice to the tracking log (no code: nothing failed), leaving the
// stack as it is.
void err_log_notice(const char* name, const char* text);

// The calling thread's report, taken off the stack while a step that must
// judge only its own faults runs, and put back by restore (which returns
// the code then first on the stack). A held report not restored is dropped.
class held_report {
public:
    held_report();
    int restore();

private:
    struct entry {
        std::string name;
        int code;
        std::optional<std::string> message;
        int help;
    };
    std::vector<entry> entries_;
};
