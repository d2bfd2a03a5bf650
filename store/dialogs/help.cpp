// The help module.
#include "store/dialogs/help.h"

#include "platform/sys/library.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/cursor.h"
#include "platform/ui/help.h"
#include "platform/ui/hooks.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/paths.h"
#include "store/base/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace plat;

namespace {

using about_box_fn = int (*)(hwnd window, char** texts, const char* module_name, hinstance instance,
                             int value);

// Opens HTML help and works out which topic the user wants. help_init comes first and fills h with
// the module name, help folder, default file and topic ranges. Dialogs pass their messages to
// help_dlg_filter, which turns F1, menu commands and clicks into help_show calls; help_show
// chooses the file and calls html_help. In help mode, kept in h.mode, the next command is
// explained instead of carried out. Apart from this, a message hook with its own key state
// forwards keys pressed in dialog boxes to the parent window.
struct help_state {
    std::string folder;
    std::string module_name;
    std::string default_file;
    hinstance instance = nullptr;
    hcursor cursor = nullptr;
    // Nonzero while the user is pointing out an item; a command, a click or Escape ends it.
    int mode = 0;
    // Topic of the dialog activated last, used when F1 is held while a dialog box is idle.
    int context = 0;
    // Holds strdup copies or null, which is why free_about releases them with std::free.
    char* about[help_about_count] = {};
    int about_value = 0;
    // Loaded for the first about box and then kept until help_term, unless the function wanted
    // from it is missing.
    module_handle utility = nullptr;
    std::vector<help_range> ranges;
};

help_state h;

// Key-state word of the hook and the hook itself.
int key_state = 0;
hhook hook = nullptr;
// Marks that an installation was tried: after a failed one, further calls give 0 until
// msgfilter_hook_remove clears it.
bool hook_installed = false;

constexpr int key_shift = 0x4000, key_control = 0x8000, key_alt = 0x2000;

void free_about() {
    for (char*& text : h.about) {
        std::free(text);
        text = nullptr;
    }
}

void free_ranges() {
    for (auto& r : h.ranges)
        std::free(r.file);
    h.ranges.clear();
}

// The module's file name without folder and extension; a shared object's
// "lib" prefix is not part of the module's name.
std::string module_name_of(hinstance instance) {
    std::string file = module_file_name(instance);
    char name[256] = "", extension[256] = "";
    path_split(file.c_str(), nullptr, nullptr, name, extension);
    std::string n = name;
    // "libabc.so" becomes "abc", while "libabc.dll" stays "libabc".
    if (std::strcmp(extension, ".so") == 0 && n.rfind("lib", 0) == 0) n.erase(0, 3);
    return n;
}

void read_help_folder() {
    const char* keys[] = {"HELP_PATH"};
    char* values[1] = {};
    read_sys_ini_section("GENERAL", keys, values, 1);
    if (!values[0]) {
        h.folder.clear();
        return;
    }
    std::vector<char> checked(path_max_chars + 2, '\0');
    // A path that does not pass leaves h.folder as it was, whereas a missing key empties it.
    if (validate_path2(values[0], checked.data(), path_max_chars + 1) == 0)
        h.folder = checked.data();
    std::free(values[0]);
}

std::string default_file_for(const char* name) {
    if (!name) return h.folder + h.module_name + ".chm";
    // A file found under the name as given is used unchanged; otherwise the name is put under the
    // help folder without checking that it exists there.
    if (path_access(name, 0) == 0) return name;
    return h.folder + name;
}

// "low,high": both decimal; a key without a comma or without a number after
// it holds no range and is passed over.
bool parse_range(const char* key, int* low, int* high) {
    // "100,199" gives 100 and 199. Only the upper number is checked for digits, so ",199" is taken
    // with a low bound of 0.
    const char* comma = std::strchr(key, ',');
    if (!comma) return false;
    char* end = nullptr;
    long hi = std::strtol(comma + 1, &end, 10);
    if (end == comma + 1) return false;
    *low = int(std::strtol(key, nullptr, 10));
    *high = int(hi);
    return true;
}

int read_ranges() {
    const char* list[] = {nullptr};
    char* keys[help_max_ranges] = {};
    // Here the array receives the section's key names: the key is the range itself, and its value
    // names the help file.
    int count = read_sys_ini_section("HELP", list, keys, help_max_ranges);
    for (int i = 0; i < help_max_ranges; ++i) {
        if (!keys[i]) continue;
        help_range r{nullptr, 0, 0};
        if (parse_range(keys[i], &r.low, &r.high)) {
            char value[1024] = "";
            // A range with no value keeps a null file, for which file_for_topic gives the default
            // file.
            if (read_sys_ini_key("HELP", keys[i], "", value, sizeof value) > 0 && *value)
                r.file = strdup((h.folder + value).c_str());
            h.ranges.push_back(r);
        }
        std::free(keys[i]);
    }
    // Depends on the keys found, not on the ranges kept, so a section with only unusable keys
    // still gives 0.
    return count > 0 ? 0 : -1;
}

std::string file_for_topic(uintptr_t topic) {
    uint32_t id = uint32_t(topic);
    // The first match in reading order wins when ranges overlap. The comparison is unsigned, so a
    // bound of -1 counts as 4294967295.
    for (const auto& r : h.ranges)
        if (uint32_t(r.low) <= id && id <= uint32_t(r.high))
            return r.file ? r.file : h.default_file;
    return h.default_file;
}

void show_help_cursor() {
    set_cursor(h.cursor);
}

int about_box(hwnd dialog) {
    if (!h.utility) {
        long error = 0;
        h.utility = load_module("Dravex", &error);
        if (!h.utility) {
            char text[128];
            std::snprintf(text, sizeof text, "Error: Cannot Load %s Library. Number %ld", "Dravex",
                          error);
            message_box(dialog, text, "Help", mb_ok | mb_iconinformation);
            return 2;
        }
    }
    long error = 0;
    auto show =
        reinterpret_cast<about_box_fn>(module_function(h.utility, "model_AboutBox", &error));
    if (!show) {
        // The module is unloaded again, so the next request starts with a fresh load.
        free_module(h.utility);
        h.utility = nullptr;
        char text[128];
        std::snprintf(text, sizeof text, "Error: Cannot find exported function %s.",
                      "model_AboutBox");
        message_box(dialog, text, "Help", mb_ok | mb_iconinformation);
        return 2;
    }
    show(dialog, h.about, h.module_name.c_str(), h.instance, h.about_value);
    return 0;
}

int filter_command(hwnd dialog, unsigned id, const char* page) {
    if (h.mode) {
        // The command's id serves as the topic. The 0 returned here, unlike the 2 for commands not
        // taken, goes with a command that was used up for help.
        help_show(dialog, nullptr, HELP_TOPIC, id, page);
        h.mode = 0;
        set_cursor(class_cursor(dialog));
        return 0;
    }
    switch (id) {
    case HELP_CMD_ABOUT:
        return about_box(dialog);
    case HELP_CMD_SEARCH:
        help_show(dialog, nullptr, HELP_SEARCH, 0, page);
        return 0;
    case HELP_CMD_KEYWORD:
        help_show(dialog, nullptr, hh_alink_lookup, reinterpret_cast<uintptr_t>(""), page);
        return 0;
    default:
        return 2;
    }
}

int filter_key(hwnd dialog, unsigned vk, const char* page) {
    if (vk == vk_f1) {
        // The high bit of the key state is set while the key is down, so this is Shift+F1, which
        // enters help mode instead of opening the search page.
        if (get_key_state(vk_shift) & 0x8000) {
            h.mode = 1;
            show_help_cursor();
            return 2;
        }
        help_show(dialog, nullptr, HELP_SEARCH, 0, page);
        return 0;
    }
    if (vk == vk_escape && h.mode) {
        h.mode = 0;
        set_cursor(class_cursor(dialog));
        return 0;
    }
    return 2;
}

int filter_idle(hwnd dialog, uintptr_t source, const char* page) {
    // While a menu or dialog box runs its own loop, the owner gets wm_enteridle and not the key
    // message, so F1 is read from the key state.
    if (!(get_key_state(vk_f1) & 0x8000)) return 2;
    if (source == msgf_menu) {
        h.mode = 1;
        // Return picks the highlighted menu item; its wm_command then arrives in help mode, and
        // filter_command shows the topic.
        post_message(dialog, wm_keydown, vk_return, 0);
        return 0;
    }
    if (source == msgf_dialogbox) {
        help_show(dialog, nullptr, HELP_TOPIC, uintptr_t(h.context), page);
        return 0;
    }
    return 2;
}

} // namespace

int help_init(hinstance instance, const char* default_file, const char* const* about_texts,
              int about_value) {
    // Releases what an earlier call left, so help_init may be repeated.
    free_ranges();
    free_about();
    h.about_value = about_value;
    h.module_name = module_name_of(instance);
    // Must follow the module name and precede the two steps that use the folder: default_file_for
    // and read_ranges both put it in front of file names.
    read_help_folder();
    h.default_file = default_file_for(default_file);
    h.instance = instance;
    h.mode = 0;
    h.cursor = load_cursor(instance, "HelpCursor");
    h.context = 0;
    if (about_texts)
        for (int i = 0; i < help_about_count; ++i)
            h.about[i] = about_texts[i] ? strdup(about_texts[i]) : nullptr;
    return read_ranges();
}

void help_term() {
    free_about();
    free_ranges();
    if (h.utility) free_module(h.utility);
    h.utility = nullptr;
}

int help_show(hwnd, const char* file, unsigned command, uintptr_t data, const char*) {
    hwnd desktop = get_desktop_window();
    // Changed before the switch so that a topic reaches the default case, where its number selects
    // the file.
    if (command == HELP_TOPIC) command = hh_help_context;
    std::string named = file ? file : h.default_file;
    switch (command) {
    case HELP_CONTENTS:
        html_help(desktop, named.c_str(), hh_display_toc, 0);
        break;
    case HELP_INDEX:
        html_help(desktop, named.c_str(), hh_display_index, reinterpret_cast<uintptr_t>(""));
        break;
    case HELP_SEARCH: {
        hh_fts_query query;
        html_help(desktop, named.c_str(), hh_display_search, reinterpret_cast<uintptr_t>(&query));
        break;
    }
    case HELP_SEARCH_FILE:
        html_help(desktop, (h.folder + "Velksearch.chm").c_str(), hh_display_toc, 0);
        break;
    default:
        // A file given by the caller bypasses the ranges. The temporary string from file_for_topic
        // lasts until html_help returns.
        html_help(desktop, file ? file : file_for_topic(data).c_str(), command, data);
        break;
    }
    // The results of html_help are not looked at, so 1 does not prove that a window opened.
    return 1;
}

void help_set_context(int topic) {
    h.context = topic;
}

int help_dlg_filter(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t, int context,
                    const char* page) {
    // A caller with a topic of its own gets only the recording on activation and the answer to
    // wm_help; help mode is handled for callers that pass 0.
    if (context != 0) {
        if ((msg == wm_activate &&
             (loword(wparam) == wa_active || loword(wparam) == wa_clickactive)) ||
            msg == wm_mdiactivate)
            h.context = context;
        else if (msg == wm_help)
            help_show(dialog, nullptr, HELP_TOPIC, uintptr_t(context), page);
        return 2;
    }
    switch (msg) {
    case wm_setcursor:
    case wm_initmenu:
        if (!h.mode) return 2;
        show_help_cursor();
        return 1;
    case wm_keydown:
        return filter_key(dialog, unsigned(wparam), page);
    case wm_command:
        return filter_command(dialog, loword(wparam), page);
    case wm_lbuttondown:
        if (!h.mode) return 2;
        // A click carries no topic number, so the search page opens instead.
        help_show(dialog, nullptr, HELP_SEARCH, 0, page);
        h.mode = 0;
        set_cursor(class_cursor(dialog));
        return 0;
    case wm_enteridle:
        return filter_idle(dialog, wparam, page);
    default:
        return 2;
    }
}

int msgfilter_hook_install(hwnd dialog) {
    if (hook_installed) return 0;
    hook_installed = true;
    hook = set_msgfilter_hook(help_msgfilter_proc, window_instance(dialog));
    return hook ? 1 : 0;
}

int msgfilter_hook_remove() {
    // If the hook cannot be removed, its handle is kept and the call can be repeated; with no hook
    // set the result is 1.
    if (hook && !unhook(hook)) return 0;
    hook = nullptr;
    hook_installed = false;
    return 1;
}

intptr_t help_msgfilter_proc(int code, uintptr_t wparam, intptr_t lparam) {
    auto* m = reinterpret_cast<msg*>(lparam);
    if (code == msgf_dialogbox && m) {
        unsigned vk = unsigned(m->wparam);
        if (m->message == wm_keydown) {
            // Shift and Control only change the state; other keys are sent on together with it.
            if (vk == vk_shift)
                key_state |= key_shift;
            else if (vk == vk_control)
                key_state |= key_control;
            else {
                if (m->lparam & (intptr_t(1) << 29)) key_state |= key_alt;
                // The state goes into the upper word and the key into the lower one: Shift with F1
                // gives 0x40000070.
                uint32_t packed = (uint32_t(key_state & 0xFFFF) << 16) | (vk & 0xFFFF);
                post_message(get_parent(m->window), HELP_KEY_MESSAGE, m->window, intptr_t(packed));
            }
        } else if (m->message == wm_keyup) {
            if (vk == vk_shift)
                key_state &= ~key_shift;
            else if (vk == vk_control)
                key_state &= ~key_control;
        }
    }
    // Every message is passed on, so the hook only listens and does not itself take keys from the
    // dialog.
    return call_next_hook(hook, code, wparam, lparam);
}

int help_open_document(hwnd owner, const char* path) {
    if (shell_open(owner, path) == 0) return 0;
    char text[1100];
    // snprintf cuts a path too long for the buffer, and a null path shows as empty.
    std::snprintf(text, sizeof text, "Fail to open %s.", path ? path : "");
    message_box(owner, text, "Help", mb_ok);
    return -1;
}

int help_show_release_notes() {
    std::string root;
    if (!reg_get_string(hive::local_machine, settings_root_key, "HelpRoot", root) || root.empty())
        return 0;
    root = root.substr(0, 259);
    // The name is appended directly, so HelpRoot has to end with a separator. The outcome of
    // opening is not reported.
    shell_open(0, (root + "5000ReleaseNotes.pdf").c_str());
    return 0;
}

// The pointer belongs to h and holds until help_init sets the folder again.
const char* help_folder() {
    return h.folder.c_str();
}
const char* help_default_file() {
    return h.default_file.c_str();
}
const char* help_module_name() {
    return h.module_name.c_str();
}
int help_mode() {
    return h.mode;
}
int help_current_context() {
    return h.context;
}
int help_range_count() {
    return int(h.ranges.size());
}
// An index out of range gives null. The entry stays valid until help_init or help_term clears the
// ranges.
const help_range* help_range_at(int index) {
    return index >= 0 && index < int(h.ranges.size()) ? &h.ranges[size_t(index)] : nullptr;
}
