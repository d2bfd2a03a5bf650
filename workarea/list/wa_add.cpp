/*
 * Adds items to a work area's list in three stages. make_plan reads what an entry needs through
 * gather and builds its text before the list is touched. publish_plans applies the plans in one
 * wa_list_surgery rewrite, where edit_list takes out the entry of the same item, appends the new
 * one and settles a well's active flag. finish_plans runs only after a successful publish: it
 * deletes the old dictionary files noted during the rewrite and writes the item's name to the
 * settings. The add_plan records carry data between the stages, and faults travel on the shared
 * error stack.
 */
#include "workarea/list/wa_add.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/wa_create.h"
#include "workarea/list/wa_item_files.h"
#include "workarea/list/wa_surgery.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char* add_name = "add_wa_entry()";

std::string trimmed(std::string_view s) {
    return std::string(wa_trim(s));
}

std::string cstr(const char* s) {
    return s ? s : "";
}

// What an entry of a well or cross section is built from: the caller's
// list, header and dictionary, or what this call read from the item's file.
struct gathered {
    std::vector<ddinfo_entry> list;
    // gather clears this when no list was found or a fault came up; order() and fields() then
    // answer as if there were no dictionary.
    bool has_list = false;
    // Set only when gather read the header itself, so the destructor frees it. A header of the
    // caller's is reached through the next member and left alone.
    well_header* own_header = nullptr;
    const well_header* header = nullptr;
    data_dict own_dict{};
    const data_dict* dict = nullptr;
    // order() falls back on this, so it never returns null.
    int32_t no_order[1] = {-1};

    gathered() = default;
    // A copy would free own_header and own_dict twice, and its dict could still point into the
    // other object.
    gathered(const gathered&) = delete;
    gathered& operator=(const gathered&) = delete;
    ~gathered() {
        if (own_header) well_freeheader(own_header);
        dd_free(&own_dict);
    }
    const int32_t* order() const {
        return has_list && dict && dict->position_order ? dict->position_order : no_order;
    }
    const dd_field* fields() const { return has_list && dict ? dict->fields : nullptr; }
};

well_header* read_header(const std::string& path) {
    wa_item_files& items = wa_items();
    int h = items.open(path.c_str(), WA_WELL, false);
    well_header* header = h >= 0 ? items.get_header(h) : nullptr;
    if (h >= 0) items.close(h, WA_WELL);
    // An unreadable header is no failure. The stack is emptied so that the err_code() test at the
    // end of gather does not drop the attribute list on its account.
    err_clear();
    return header;
}

bool read_stored_dict(const std::string& path, int kind, data_dict* dict) {
    wa_item_files& items = wa_items();
    int h = items.open(path.c_str(), kind, false);
    if (h < 0) {
        err_set(add_name, ERR_OPEN, path.c_str(), nullptr);
        return false;
    }
    items.get_dd(h, kind, dict);
    items.close(h, kind);
    return true;
}

// Step one of adding a well or cross section: everything its entry needs.
bool gather(gathered& g, const char* folder, int kind, const std::string& file,
            const std::string& type, const std::vector<ddinfo_entry>* list,
            const well_header* header, const data_dict* dict) {
    std::string path = wa_item_path(cstr(folder), file);
    if (list) {
        // A list from the caller counts even when it is empty; only a null one makes gather read
        // the item's file.
        g.list = *list;
        g.has_list = true;
    } else if (!path.empty()) {
        g.has_list = wa_read_file_db(path.c_str(), kind, &g.list);
    }
    g.header = header;
    if (kind == WA_WELL && !header && !path.empty()) g.header = g.own_header = read_header(path);
    g.dict = dict;
    // The dictionary is the caller's, else the one stored in the item's file; if that has no
    // fields, the .ddx file named by the type is read. Only a missing path or an item file that
    // cannot be opened makes gather fail.
    if (!dict) {
        if (path.empty()) {
            err_set(add_name, ERR_PATH, file.c_str(), nullptr);
            return false;
        }
        if (!read_stored_dict(path, kind, &g.own_dict)) return false;
        g.dict = &g.own_dict;
    }
    if (g.dict->header.field_count <= 0 || !g.dict->fields) {
        // Earlier faults are dropped, so the test below sees only those of reading the .ddx file.
        err_clear();
        std::string dd_path = wa_item_path(wa_dd_folder(), type + ".ddx");
        if (!dd_path.empty()) dd_read_dict(dd_path.c_str(), &g.own_dict);
        g.dict = &g.own_dict;
    }
    if (err_code() || !g.has_list) {
        err_clear();
        g.has_list = false;
        // make_plan still takes the title from this header, so it is put back after dd_free has
        // released the rest.
        dd_header keep = g.own_dict.header;
        dd_free(&g.own_dict);
        g.own_dict.header = keep;
    }
    return true;
}

// The fields a well entry ends with: its UWI/API and active flag.
void append_uwi(wa_entry& text, const well_header* header, std::string* uwi) {
    uwi->clear();
    std::string tail;
    if (header) {
        // uwi_api may fill its whole array without a terminator, hence the bounded length.
        std::string given(header->uwi_api, strnlen(header->uwi_api, sizeof header->uwi_api));
        if (given.empty()) return; // no UWI/API at all: the entry stays as made
        *uwi = trimmed(given);
    }
    // With a UWI/API the flag starts at 0, and edit_list may raise it once it sees the other
    // entries. With no header, or a UWI/API of blanks only, the value is one space and the flag is
    // 1 at once.
    if (!uwi->empty())
        tail = "OUWIAPI:" + *uwi + wa_field_end + "OActiveFlag:0" + wa_field_end + "]";
    else
        tail = std::string("OUWIAPI: ") + wa_field_end + "OActiveFlag:1" + wa_field_end + "]";
    // The closing "]" goes, because the tail brings its own.
    text.pop_back();
    text += tail;
}

struct add_plan {
    int kind;
    // Kept trimmed for comparing with listed entries; the entry text itself gets the type with its
    // padding.
    std::string name, file, type;
    wa_entry text;
    std::string uwi;
    std::vector<std::string> stale_files; // old dictionary files to delete afterwards
};

// The entry that stands for the same item as the new one, or -1.
int find_same_item(const std::vector<wa_entry>& entries, add_plan& plan) {
    const char* label = wa_kind_label(plan.kind);
    int same_name = -1, same_file = -1;
    wa_entry_head head;
    for (size_t i = 0; i < entries.size(); ++i) {
        wa_parse_entry(entries[i], &head);
        if (std::strcmp(head.label, label) != 0) continue;
        // Dictionaries are the same only within one type, so a WELL and an XSEC dictionary may
        // share a name.
        if (plan.kind == WA_DICT && plan.type != head.type) continue;
        int at = static_cast<int>(i);
        if (plan.name == head.name) {
            same_name = at;
            if (plan.kind == WA_DICT) {
                // For a dictionary the name alone decides, so the file counts as matched too and
                // the test below returns this entry.
                same_file = at;
                // The old dictionary file goes, unless it is the new one
                // under other letter case.
                if (plan.file != head.file && !wa_equal_nocase(plan.file, head.file))
                    plan.stale_files.push_back(head.file);
            }
        }
        if (wa_equal_nocase(head.file, plan.file)) same_file = at;
        // Other kinds go by file name: a well added under a new name but with the same file
        // replaces its old entry. A dictionary that shares only the file does not replace
        // anything.
        if ((same_name == at && same_file == at) || (plan.kind != WA_DICT && same_file >= 0))
            return same_file;
    }
    plan.stale_files.clear();
    return -1;
}

void edit_list(wa_list_image& image, add_plan& plan) {
    int same = find_same_item(image.entries, plan);
    // Erasing comes first, so a replaced item moves to the end of the list and its own former
    // entry cannot count as a holder of the UWI/API.
    if (same >= 0) image.entries.erase(image.entries.begin() + same);
    image.entries.push_back(plan.text);
    // The count leaves out the entry just appended, which would otherwise match itself. The well
    // becomes active only when no other entry stands for its UWI/API.
    if (plan.kind == WA_WELL && !plan.uwi.empty() &&
        !wa_uwi_taken(image.entries, image.entries.size() - 1, plan.uwi.c_str(), " ")) {
        // Counted from the end, "]" is at size - 1, DEL at size - 2 and the flag digit at size -
        // 3.
        wa_entry& added = image.entries.back();
        added[added.size() - 3] = '1'; // the flag of "OActiveFlag:0" DEL "]"
    }
}

void report_busy(const std::string& list) {
    plat::message_box(0, "Another application may be modifying the work area list.",
                      "Cannot Open Workarea List",
                      plat::mb_ok | plat::mb_iconwarning | plat::mb_taskmodal);
    err_set(add_name, ERR_OPEN, list.c_str(), nullptr);
}

void write_new_entry_name(const std::string& name) {
    const char* keys[] = {"NEW_WAENTRY"};
    const char* values[] = {name.c_str()};
    char* ini = mdl_sys_ini_path();
    int written = ini ? WRITE_INI_SYS("REFORMAT", keys, values, 1, ini, 0) : 0;
    std::free(ini);
    if (written == 1) return;
    // The item is already listed by now, so the user is told but no fault is left on the stack.
    err_clear();
    plat::message_box(0, "Could not update new entry name.", "Configuration Write Error",
                      plat::mb_ok);
}

// Publishes the plans, in their order, as one new list: all of them or
// none. False with the fault on the error stack.
bool publish_plans(const char* folder, std::vector<add_plan>& plans) {
    wa_temp_policy policy{"workarea.tmp", true, true};
    const std::string list = wa_list_path(folder);
    wa_surgery_result r = wa_list_surgery(folder, policy, [&](wa_list_image& image) {
        // Each edit works on the image the previous one left, so a dictionary planned after its
        // well also ends up after it in the list.
        for (add_plan& plan : plans) edit_list(image, plan);
        return true;
    });
    switch (r) {
    case wa_surgery_result::done:
        return true;
    case wa_surgery_result::busy:
        report_busy(list);
        return false;
    case wa_surgery_result::missing:
        err_set(add_name, ERR_OPEN, list.c_str(), nullptr);
        return false;
    case wa_surgery_result::denied:
        err_set(add_name, ERR_OPEN, (list + " (permission denied: the list may not be written here)").c_str(), nullptr);
        return false;
    case wa_surgery_result::corrupt:
        err_set(add_name, ERR_CONTENT, list.c_str(), nullptr);
        return false;
    case wa_surgery_result::aborted:
        err_set(add_name, ERR_CREATE, "The temporary list file is in use; nothing was added.",
                list.c_str());
        return false;
    case wa_surgery_result::cancelled:
        err_set(add_name, ERR_WRITE, "The new list was left in workarea.tmp.", list.c_str());
        return false;
    default:
        err_trace(add_name, "%s", list.c_str());
        return false;
    }
}

} // namespace

bool wa_read_file_db(const char* path, int kind, std::vector<ddinfo_entry>* list) {
    wa_item_files& items = wa_items();
    int h = items.open(path, kind, false);
    if (h < 0) return false;
    bool found = items.get_db(h, kind, list);
    items.close(h, kind);
    return found;
}

bool wa_entry_shares_uwi(std::string_view entry, const char* uwi, const char* ignore_file) {
    if (wa_entry_label(entry) != "WELLNAME:") return false;
    wa_entry_head head;
    wa_parse_entry(entry, &head);
    // A null name is compared as an empty one. edit_list passes a single space where no file is
    // meant to be ignored.
    if (wa_equal_nocase(head.file, ignore_file ? ignore_file : "")) return false;
    // The leading DEL lets the label match only where a field starts.
    std::string key = std::string(1, wa_field_end) + "OUWIAPI:";
    size_t at = entry.find(key);
    if (at == std::string_view::npos) return false;
    std::string_view value = entry.substr(at + key.size());
    value = value.substr(0, std::min(value.find(wa_field_end), value.size()));
    std::string_view wanted = uwi ? uwi : "";
    // append_uwi writes a space for a well without a UWI/API, and such a well is known by its name
    // instead. Asked for "42-1", an entry with the value " " matches only if its name is exactly
    // "42-1", while a value of "42-1" matches directly, letter case aside.
    if (!value.empty() && value.front() == ' ') return wanted == head.name;
    return wa_equal_nocase(value, wanted);
}

bool wa_uwi_taken(const std::vector<wa_entry>& entries, size_t count, const char* uwi,
                  const char* ignore_file) {
    count = std::min(count, entries.size());
    for (size_t i = 0; i < count; ++i)
        if (wa_entry_shares_uwi(entries[i], uwi, ignore_file)) return true;
    return false;
}

namespace {

// Everything one entry needs, read before the list is touched. False with
// the fault on the error stack. For kinds 0 and 1, *title is the title of
// the entry's dictionary.
bool make_plan(const char* folder, const data_dict* dict, int kind, const char* name,
               const char* file, const char* type, const std::vector<ddinfo_entry>* list,
               const well_header* header, add_plan& plan, std::string* title) {
    plan = add_plan{kind, trimmed(cstr(name)), trimmed(cstr(file)), trimmed(cstr(type)), {}, {}, {}};
    // Stays empty for kinds other than wells and cross sections, so make_dd_wa then gets no fields
    // and a count of 0.
    gathered g;
    if ((kind == WA_XSEC || kind == WA_WELL) &&
        !gather(g, folder, kind, plan.file, plan.type, list, header, dict))
        return false;
    plan.text = make_dd_wa(kind, plan.name.c_str(), cstr(type).c_str(), plan.file.c_str(),
                           g.list.data(), g.fields(), g.order(), static_cast<int>(g.list.size()));
    if (kind == WA_WELL) append_uwi(plan.text, g.header, &plan.uwi);
    if (title && g.dict && (kind == WA_XSEC || kind == WA_WELL))
        *title = std::string(g.dict->header.title,
                             strnlen(g.dict->header.title, sizeof g.dict->header.title));
    return true;
}

// What follows a published list: old dictionary files go, and the name of
// the item added (not of a dictionary) is noted in the settings.
void finish_plans(const char* folder, const std::vector<add_plan>& plans) {
    // find_same_item filled stale_files during the rewrite. The files go only now, because until
    // the new list was in place the old one still named them.
    for (const add_plan& plan : plans)
        for (const std::string& stale : plan.stale_files)
            if (std::string p = wa_item_path(folder, stale); !p.empty())
                plat::file_layer().remove(p.c_str());
    for (const add_plan& plan : plans)
        if (plan.kind != WA_DICT) write_new_entry_name(plan.name);
}

bool known_kind(int kind, const char* folder) {
    if (wa_kind_label(kind) && folder) return true;
    err_set(add_name, ERR_ARGUMENT, "Unknown entry kind or no folder.", nullptr);
    return false;
}

} // namespace

int add_wa_entry_file(const char* folder, const data_dict* dict, int kind, const char* name,
                      const char* file, const char* type, const std::vector<ddinfo_entry>* list,
                      const well_header* header, std::string* title) {
    if (title) title->clear();
    if (!known_kind(kind, folder)) return -1;
    try {
        std::vector<add_plan> plans(1);
        if (!make_plan(folder, dict, kind, name, file, type, list, header, plans[0], title) ||
            !publish_plans(folder, plans)) {
            // publish_plans can fail after make_plan has filled the title, so it is emptied again.
            if (title) title->clear();
            return -1;
        }
        finish_plans(folder, plans);
        return 0;
    } catch (const std::bad_alloc&) {
        err_set(add_name, ERR_MEMORY, "buffer", nullptr);
        return -1;
    }
}

// A well or cross section and the entry of its dictionary (when the
// data-dictionary folder holds it) go into the list in one rewrite, so the
// list never holds the one without the other and a failure leaves neither.
int add_wa_entry(int kind, const char* name, const char* file, const char* dict_name,
                 const char* folder, const std::vector<ddinfo_entry>* list, const data_dict* dict,
                 const well_header* header) {
    // A null folder skips this step and is reported by known_kind below.
    if (folder && !plat::path_exists(wa_list_path(folder))) {
        create_work_area(folder);
        if (err_code()) {
            err_trace("add_wa_entry", "%s", wa_list_path(folder).c_str());
            return 0;
        }
    }
    if (!known_kind(kind, folder)) return 0;
    try {
        std::vector<add_plan> plans(1);
        std::string title;
        if (!make_plan(folder, dict, kind, name, file, dict_name, list, header, plans[0], &title))
            return 0;
        // dict_name serves both as the item's type and, trimmed, as the stem of the dictionary's
        // file: "geo " gives "geo.ddx".
        std::string dict_file = trimmed(cstr(dict_name)) + ".ddx";
        std::string dd_path = wa_item_path(wa_dd_folder(), dict_file);
        // The dictionary's entry is optional. Without a title or a file in the dictionary folder,
        // the item is listed alone and no fault is raised.
        err_clear();
        if (!title.empty() && !dd_path.empty() && plat::path_exists(dd_path)) {
            plans.emplace_back();
            // make_plan does not call gather for a dictionary, so it cannot return false here and
            // the null arguments are not followed.
            make_plan(folder, nullptr, WA_DICT, title.c_str(), dict_file.c_str(),
                      kind == WA_WELL ? "WELL    " : "XSEC    ", nullptr, nullptr, plans.back(),
                      nullptr);
        }
        // The result is 0 either way, so a caller learns of a failed publish only from the error
        // stack.
        if (publish_plans(folder, plans)) finish_plans(folder, plans);
    } catch (const std::bad_alloc&) {
        err_set(add_name, ERR_MEMORY, "buffer", nullptr);
    }
    return 0;
}
