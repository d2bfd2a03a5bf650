// The help adapter: every help-viewer call and every "open this document"
// goes through here. Viewer calls open our help window; documents open
// with the desktop's opener. Tests install handlers that record the calls
// instead.
//
// A help file is a book of HTML pages: "<folder>/reformat.chm" (or ".hlp")
// names the folder "<folder>/reformat/", which holds "index.htm" (contents,
// index and search) and "topics.map", one "id=page[#anchor]" line a topic.
#pragma once
#include "platform/ui/messages.h"

#include <functional>
#include <string>

namespace plat {

// Viewer commands.
enum : unsigned {
    hh_display_topic = 0x0,
    hh_display_toc = 0x1,
    hh_display_index = 0x2,
    hh_display_search = 0x3,
    hh_help_context = 0xF,
    hh_alink_lookup = 0x105,
};

// The search command's query block: 32 bytes, its size first, the rest
// zero (no query: the viewer opens its search page).
struct hh_fts_query {
    int32_t struct_size = 32;
    uint8_t rest[28] = {};
};
static_assert(sizeof(hh_fts_query) == 32);

// What a viewer call asked for. For the index and keyword commands data
// points to a text, kept in text; for the search command to a query block,
// whose size is kept in query_size; otherwise data is the topic id.
struct help_call {
    hwnd owner = 0;
    std::string file;
    unsigned command = 0;
    uintptr_t data = 0;
    std::string text;
    int32_t query_size = 0;
};

// The viewer; its answer is not looked at by the library.
hwnd html_help(hwnd owner, const char* file, unsigned command, uintptr_t data);

// Where a viewer call leads: the page to show (a path, perhaps with
// "#anchor"), or why there is none, in words for the user.
struct help_target {
    std::string page;
    std::string problem;
};
help_target resolve_help(const help_call& call);
// Shows the call's page in the help window (one window, reused), or a box
// captioned "Help" saying why it cannot: a missing help is never silent.
void show_help(const help_call& call);
// The page the help window shows ("" while it is closed) and its title.
std::string help_window_page();
std::string help_window_title();
// Opens a document with the desktop's default application: 0, or -1.
int shell_open(hwnd owner, const char* path);

// Tests: handlers receive the calls instead of the desktop. shell_open
// returns what the handler returns.
void set_help_handler(std::function<void(const help_call&)> handler);
void set_shell_open_handler(std::function<int(const std::string&)> handler);

// The file of the module an instance names (the plug-in's own file for the
// plug-in's instance), or empty.
std::string module_file_name(hinstance instance);

} // namespace plat
