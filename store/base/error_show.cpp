// Show operations: push one entry for the caller, show the stack in a
// message box, and for the error forms append the stack to the tracking log
// and open the log in a text editor when the settings ask for it.
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/ui/message_box.h"
#include "store/base/dates.h"
#include "store/base/error_stack.h"

#include <string>

using namespace err_detail;

namespace {

// Pushes the caller's entry unless the stack is full; true when pushed.
bool push_shown(const char* name, int code, const char* text1, const char* text2) {
    int help = 0;
    auto message = lookup_message(code, text1, text2, &help);
    if (!message) {
        help = 0;
        message = default_text(code);
    }
    return push(name, code, std::move(message), help);
}

// The top entry's message (unless it is a pass-through entry) and, below it,
// the first report's.
std::string box_text() {
    std::string text;
    const int depth = err_depth();
    if (depth == 0) return "NO MESSAGE";
    const err_entry* top = err_entry_at(depth - 1);
    if (top->code != ERR_PASS && top->message) text = top->message;
    const err_entry* first = err_entry_at(0);
    if (depth > 1 && first->message) text += std::string("\n\n") + first->message;
    return text.empty() ? "NO MESSAGE" : text;
}

int show_box(unsigned style) {
    const module_settings s = settings();
    return plat::message_box(s.owner, box_text().c_str(), s.caption ? s.caption->c_str() : "",
                             style | plat::mb_taskmodal);
}

// The head of a block of the tracking log: the program and the time.
std::string log_head(const module_settings& s) {
    const std::string dashes(37, '-');
    int now = 0;
    time_now(&now);
    char date[date_text_size];
    datetime_text(&now, date);
    std::string block = dashes + "\n";
    block += (s.app_name ? *s.app_name : std::string("UNKNOWN APPLICATION")) + " -- " + date + "\n";
    return block + dashes + "\n\n";
}

void append_log() {
    const module_settings s = settings();
    if (!s.log_path || s.log_path->empty()) return;
    std::string block = log_head(s);
    for (int i = 0; i < err_depth(); ++i) {
        const err_entry* e = err_entry_at(i);
        block += std::string("FUNCTION   : ") + e->name + "\n";
        block += "ERROR CODE : " + std::to_string(e->code) + "\n";
        if (e->message) block += std::string("MESSAGE    : ") + e->message + "\n";
        block += "\n";
    }
    plat::append_file(*s.log_path, block); // a log that cannot be written is skipped
}

// Opens the log in the editor when the settings ask for it: the editor's
// process id, 0 when it could not start, -1 when not asked.
long open_log_if_asked() {
    const module_settings s = settings();
    if (!s.show_log || !s.log_path || s.log_path->empty()) return -1;
    long pid = plat::open_in_editor(*s.log_path);
    return pid > 0 ? pid : 0;
}

int ask_result(int kind, int answer) {
    if (answer == plat::id_yes || answer == plat::id_ok) return 1;
    if (answer == plat::id_cancel && kind == 1) return -1;
    return 0;
}

} // namespace

int err_show(const char* name, int code, const char* text1, const char* text2) {
    push_shown(name, code, text1, text2);
    append_log();
    int result = show_box(plat::mb_ok | plat::mb_iconerror);
    long editor = open_log_if_asked();
    return editor >= 0 ? static_cast<int>(editor) : result;
}

void err_show_clear(const char* name, int code, const char* text1, const char* text2) {
    err_show(name, code, text1, text2);
    err_clear();
}

int err_warn(const char* name, int code, const char* text1, const char* text2) {
    push_shown(name, code, text1, text2);
    return show_box(plat::mb_ok | plat::mb_iconwarning);
}

void err_warn_clear(const char* name, int code, const char* text1, const char* text2) {
    err_warn(name, code, text1, text2);
    err_clear();
}

int err_info(const char* name, int code, const char* text1, const char* text2) {
    push_shown(name, code, text1, text2);
    return show_box(plat::mb_ok | plat::mb_iconinformation);
}

void err_info_clear(const char* name, int code, const char* text1, const char* text2) {
    err_info(name, code, text1, text2);
    err_clear();
}

int err_show_retry(const char* name, int code, const char* text1, const char* text2) {
    const bool pushed = push_shown(name, code, text1, text2);
    int result = show_box(plat::mb_retrycancel | plat::mb_iconwarning);
    if (result == plat::id_retry) {
        if (pushed) pop();
    } else if (result == plat::id_cancel) {
        append_log();
        open_log_if_asked();
    }
    return result;
}

int err_ask(const char* name, int code, const char* text1, const char* text2, int kind) {
    push_shown(name, code, text1, text2);
    unsigned style;
    switch (kind) {
    case 1: style = plat::mb_yesnocancel | plat::mb_iconquestion; break;
    case 2: style = plat::mb_yesno | plat::mb_iconquestion; break;
    case 3: style = plat::mb_okcancel | plat::mb_iconwarning; break;
    default: return 0;
    }
    return ask_result(kind, show_box(style));
}

int err_ask_clear(const char* name, int code, const char* text1, const char* text2, int kind) {
    int result = err_ask(name, code, text1, text2, kind);
    err_clear();
    return result;
}

void err_log_clear(const char* name, int code, const char* text1, const char* text2) {
    push_shown(name, code, text1, text2);
    append_log();
    err_clear();
}

void err_log_notice(const char* name, const char* text) {
    const module_settings s = settings();
    if (!s.log_path || s.log_path->empty()) return;
    std::string block = log_head(s);
    block += std::string("FUNCTION   : ") + (name ? name : "") + "\n";
    block += std::string("NOTICE     : ") + (text ? text : "") + "\n\n";
    plat::append_file(*s.log_path, block);
}
