// import_wa_files: the import utility's run. The user's choice comes from
// the file dialog; each chosen file is tested, read, named, copied, upgraded
// and registered in turn (handle_file), with the entries of several wells or
// cross sections gathered into one rewrite of the list.
#include "workarea/importing/wa_import.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/ui/dialog.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/base/utf8_text.h"
#include "store/dialogs/dialogs.h"
#include "store/records/record_store.h"
#include "store/upgrade/upgrade_files.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_file.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_records.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/dictionary/location_systems.h"
#include "workarea/importing/wa_import_batch.h"
#include "workarea/importing/wa_import_journal.h"
#include "workarea/list/wa_add.h"
#include "workarea/list/wa_create.h"
#include "workarea/list/wa_item_files.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/selector/wa_selector.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <strings.h>

namespace {

using namespace plat;

constexpr const char* util = "Import Utility";
constexpr int ERR_WRONG_FORMAT = 3000052;
constexpr int ERR_OTHER_RECORD_FILE = 3000051;
constexpr int ERR_NO_LIST = 3000058;
constexpr int ERR_WRONG_DICT_KIND = 3000059;

std::atomic<hwnd> progress_window{0};

std::mutex request_lock;
wa_import_request the_request;

// The folder the file dialog opens in; one blank until first read.
std::mutex folder_lock;
std::string import_folder = " ";

enum class outcome { done, skipped, stop };

// One chosen file as it is read and handled.
struct item {
    std::string name;        // file name as chosen
    std::string target;      // file name in the work area
    int revision = 0;        // the old revision's code, or 0
    bool changed = false;    // info record or entry name changed
    well_info info{};
    xsec_info xinfo{};
    std::vector<ddinfo_entry> list;
    data_dict dict{};
    well_header* header = nullptr;
    std::string entry;       // entry name
    std::string type;        // dictionary name or type text

    item() = default;
    item(const item&) = delete;
    item& operator=(const item&) = delete;
    ~item() {
        if (header) well_freeheader(header);
        dd_free(&dict);
    }
};

struct import_run {
    hwnd owner = 0;
    int mode = 0;
    int kind = 1;
    std::string folder;      // the work area
    std::string source;      // the folder the files come from
    std::string dd_folder;
    std::string type_filter;
    bool same_folder = false;
    hwnd progress = 0;
    wa_import_batch batch;
    std::vector<std::string> copied;     // copies made into the work area, not yet registered
    std::vector<std::string> registered; // files entered into the list
    std::string last_entry;
    wa_import_journal journal;           // the copies, for the import after a killed one
};

std::string trimmed(const char* text, size_t size) {
    return std::string(wa_trim(std::string_view(text, strnlen(text, size))));
}

std::string with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

const char* kind_word(int mode) {
    if (mode == WA_IMPORT_MODE_WELLS || mode == WA_IMPORT_MODE_PICK || mode == WA_IMPORT_MODE_MULTI) return "Well";
    if (mode == WA_IMPORT_MODE_XSECS) return "Cross section";
    return "Data dictionary";
}

bool wells_mode(int mode) {
    return mode == WA_IMPORT_MODE_WELLS || mode == WA_IMPORT_MODE_PICK || mode == WA_IMPORT_MODE_MULTI;
}

outcome refuse(const import_run& run, const std::string& name) {
    err_warn_clear(util, ERR_WRONG_FORMAT, name.c_str(), kind_word(run.mode));
    return outcome::stop;
}

// ---- the import folder ----------------------------------------------------------------------

std::string first_import_folder(const std::string& work_area) {
    char value[1024] = "";
    read_sys_ini_key("K47", "IMPORT_PATH", "", value, sizeof value);
    err_clear();
    if (!value[0]) {
        message_box(0, "No Import Path specified. Using Data Path.", "Import File", mb_ok | mb_iconwarning);
        return work_area;
    }
    char checked[1024] = "";
    std::string folder = validate_path2(value, checked, sizeof checked) == 0 ? checked : work_area;
    err_clear();
    return folder;
}

std::string import_folder_for(const std::string& work_area) {
    std::lock_guard<std::mutex> hold(folder_lock);
    if (import_folder == " ") import_folder = first_import_folder(work_area);
    return import_folder;
}

void remember_source(const std::string& source) {
    std::lock_guard<std::mutex> hold(folder_lock);
    if (source == import_folder) return;
    const char* keys[] = {"IMPORT_PATH"};
    const char* values[] = {source.c_str()};
    char* ini = mdl_sys_ini_path();
    int written = ini ? WRITE_INI_SYS("K47", keys, values, 1, ini, 0) : 0;
    std::free(ini);
    if (written != 1) {
        err_clear();
        message_box(0, "Could not update IMPORT_PATH.", "Configuration Write Error", mb_ok);
    }
    import_folder = source;
}

// ---- reading a chosen file ------------------------------------------------------------------

// Opens a source file for reading without changing it: the handle (an old
// revision's code in *revision), or 0.
r3_handle open_source(const std::string& path, int* revision) {
    r3_handle h = 0;
    R3OPEN(path.c_str(), &h, R3_MODE_READ);
    int code = err_code();
    *revision = 0;
    if (code == R3_OLD_REVISION_0 || code == R3_OLD_REVISION_1) {
        *revision = code;
        err_clear();
    } else if (code) {
        if (h > 0) R3CLOSE(&h);
        return 0;
    }
    return h;
}

void fill_dict_name(item& it) {
    if (std::strlen(it.info.dict_name) >= 8) return;
    const char* found = "wellname";
    for (const loc_system& s : loc_systems)
        if (::strcasecmp(s.display, it.dict.header.title) == 0) {
            found = s.dict_name;
            break;
        }
    std::snprintf(it.info.dict_name, sizeof it.info.dict_name, "%s", found);
    it.changed = true;
}

outcome read_well(import_run& run, const std::string& path, item& it) {
    if (!wells_mode(run.mode)) return refuse(run, it.name);
    r3_handle h = open_source(path, &it.revision);
    if (h <= 0) {
        err_show_clear(util, ERR_OPEN, path.c_str(), nullptr);
        return outcome::stop;
    }
    wa_item_files& items = wa_items();
    WELL_GETINFO(h, &it.info, WELL_DATA_SET);
    err_clear();
    items.get_db(h, WA_WELL, &it.list);
    err_clear();
    items.get_dd(h, WA_WELL, &it.dict);
    err_clear();
    it.header = items.get_header(h);
    R3CLOSE(&h);
    err_clear();
    fill_dict_name(it);
    it.entry = trimmed(it.info.identifier, sizeof it.info.identifier);
    it.type = trimmed(it.info.dict_name, sizeof it.info.dict_name);
    return outcome::done;
}

outcome xsec_dictionary_missing() {
    message_box(0, "Error getting Data Dictionary information from X-section", "Reading X-section file",
                mb_ok | mb_iconinformation);
    return outcome::stop;
}

outcome read_xsec(import_run& run, const std::string& path, item& it) {
    if (run.mode != WA_IMPORT_MODE_XSECS) return refuse(run, it.name);
    r3_handle h = open_source(path, &it.revision);
    if (h <= 0) {
        err_show_clear(util, ERR_OPEN, path.c_str(), nullptr);
        return outcome::stop;
    }
    wa_item_files& items = wa_items();
    xsec_getinfo(h, &it.xinfo);
    err_clear();
    bool has_list = items.get_db(h, WA_XSEC, &it.list);
    err_clear();
    bool has_dict = has_list && items.get_dd(h, WA_XSEC, &it.dict) && it.dict.header.field_count > 0;
    R3CLOSE(&h);
    err_clear();
    if (!has_list || !has_dict) return xsec_dictionary_missing();
    it.entry = trimmed(it.xinfo.name, sizeof it.xinfo.name);
    it.type = trimmed(it.xinfo.text2, sizeof it.xinfo.text2);
    return outcome::done;
}

// A dictionary is checked from where it is before it is copied, so one of
// the wrong kind never replaces the data-dictionary folder's copy.
outcome read_dictionary(import_run& run, const std::string& path, item& it) {
    if (run.mode != WA_IMPORT_MODE_DICTS) return refuse(run, it.name);
    dd_field* fields = nullptr;
    int rc = dd_read_header(path.c_str(), &it.dict.header, &fields);
    dd_free_fields(it.dict.header.field_count, fields);
    std::free(fields);
    it.dict.header.field_count = 0;
    if (rc != 0) {
        err_show_clear(util, ERR_PASS, nullptr, nullptr);
        return outcome::stop;
    }
    const bool want_well = run.type_filter == "WELL    ", want_xsec = run.type_filter == "XSEC    ";
    if ((want_well && it.dict.header.kind != DD_WELL) || (want_xsec && it.dict.header.kind != DD_XSEC)) {
        err_warn_clear(util, ERR_WRONG_DICT_KIND, want_well ? "well" : "cross section", nullptr);
        return outcome::skipped;
    }
    if (!wa_equal_nocase(run.source, run.dd_folder)) {
        wacopyfile(0, path.c_str(), (run.dd_folder + it.name).c_str());
        if (err_code()) {
            err_show_clear(util, ERR_PASS, nullptr, nullptr);
            return outcome::stop;
        }
    }
    it.entry = trimmed(it.dict.header.title, sizeof it.dict.header.title);
    it.type = want_well || want_xsec ? run.type_filter : "XSEC    ";
    return outcome::done;
}

outcome read_item(import_run& run, item& it) {
    const std::string path = run.source + it.name;
    char type[r3_type_name_bytes] = {};
    if (r3_check_magic(path.c_str(), type)) {
        err_clear();
        if (::strncasecmp(type, "WELLFILE", 8) == 0) return read_well(run, path, it);
        if (::strncasecmp(type, "X-SECTION", 9) == 0) return read_xsec(run, path, it);
        err_warn_clear(util, ERR_OTHER_RECORD_FILE, it.name.c_str(), nullptr);
        return outcome::stop;
    }
    err_clear();
    std::string lower = it.name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(".ddx") != std::string::npos) return read_dictionary(run, path, it);
    return refuse(run, it.name);
}

// ---- naming, copying, upgrading -------------------------------------------------------------

// The entry-name dialog: false when the user cancelled.
bool ask_entry_name(import_run& run, item& it, int count) {
    if (run.kind != WA_XSEC && count != 1) return true;
    wa_name_request r;
    r.kind = run.kind == WA_DICT ? WA_DICT : run.kind;
    std::snprintf(r.name, sizeof r.name, "%s", it.entry.c_str());
    std::snprintf(r.file, sizeof r.file, "%s", it.target.c_str());
    r.folder = run.kind == WA_DICT ? run.dd_folder : run.folder;
    r.dict = &it.dict;
    r.list = it.list.data();
    r.list_count = int(it.list.size());
    modal_parm_dialog(wa_name_dlg, "EDIT_ENT_DLG", wa_owner_window(1, run.owner), reinterpret_cast<intptr_t>(&r));
    err_clear();
    if (r.result != 1) return false;
    if (!wa_equal_nocase(r.name, it.entry)) {
        it.entry = r.name;
        it.changed = true;
        if (run.kind == WA_WELL) std::snprintf(it.info.identifier, sizeof it.info.identifier, "%.27s", r.name);
        if (run.kind == WA_XSEC) std::snprintf(it.xinfo.name, sizeof it.xinfo.name, "%.27s", r.name);
    }
    if (r.regenerated) it.target = r.file;
    return true;
}

std::string companion(const std::string& name) {
    return name.size() >= 2 ? "xp" + name.substr(2) : "xp";
}

// A new name in the work area from the dictionary's file-name template:
// false when none could be made.
bool make_target_name(import_run& run, item& it) {
    char out[dd_filename_size] = "";
    dd_gen_filename(&it.dict, it.list.data(), int(it.list.size()), out, run.folder.c_str());
    if (!out[0]) {
        err_clear();
        return false;
    }
    it.target = out;
    return true;
}

// The list keeps at most 12 characters of a file name: a longer name would
// point its entry at a file that is not there. Such a well or cross section
// comes in under a name made for it, as it does when its own name is taken;
// a dictionary is refused, its file left as it is. False when the file is
// skipped.
bool fit_list_name(import_run& run, item& it) {
    if (utf8_character_count(it.target) <= wa_list_file_width) return true;
    if (run.kind == WA_DICT) {
        std::string text = "The file name " + it.target + " is longer than " +
                           std::to_string(wa_list_file_width) +
                           " characters. Rename the file to import it.";
        message_box(run.owner, text.c_str(), "Import File", mb_ok | mb_iconwarning);
        return false;
    }
    return make_target_name(run, it);
}

// Copies the file into the work area under a free name: false when the
// file is skipped.
bool copy_in(import_run& run, item& it, bool renamed) {
    if (run.same_folder && !renamed) return true;
    if (path_exists(run.folder + it.target) && !make_target_name(run, it)) return false;
    // Noted before they exist, so an import killed in the copy leaves
    // nothing the next one cannot tell apart; a companion already there is
    // not this import's.
    const bool new_companion = run.kind == WA_XSEC && !path_exists(run.folder + companion(it.target));
    run.journal.note(run.folder, it.target, new_companion ? companion(it.target) : "");
    wacopyfile(0, (run.source + it.name).c_str(), (run.folder + it.target).c_str());
    if (err_code()) {
        err_show_clear(util, ERR_PASS, nullptr, nullptr);
        return false;
    }
    run.copied.push_back(it.target);
    if (run.kind == WA_XSEC) {
        wacopyfile(0, (run.source + companion(it.name)).c_str(), (run.folder + companion(it.target)).c_str());
        err_clear();
    }
    return true;
}

// An old revision's file in the work area is converted by opening it the
// way every reader does. False when the conversion failed.
bool upgrade(import_run& run, const item& it) {
    if (!it.revision) return true;
    const std::string path = run.folder + it.target;
    // A conversion keeps the original beside the file it replaces; for the
    // import's own copy the original is the source file, which stays as it
    // was, so whatever copy this conversion kept goes, under any of the
    // names a kept copy takes. The journal names the one it is about to
    // take, for the import after this one if this one is killed.
    const std::vector<std::string> kept_before = kept_originals(path.c_str());
    const std::string next_kept = next_kept_name(path.c_str(), it.revision);
    if (!next_kept.empty()) run.journal.note(run.folder, std::filesystem::path(next_kept).filename().string(), "");
    r3_handle h = run.kind == WA_WELL ? WELL_OPEN(path.c_str(), R3_MODE_READWRITE)
                                      : xsec_open(path.c_str(), R3_MODE_READWRITE);
    for (const std::string& kept : kept_originals(path.c_str()))
        if (std::find(kept_before.begin(), kept_before.end(), kept) == kept_before.end())
            file_layer().remove(kept.c_str());
    if (h <= 0) {
        // A copy another program holds is said to be; a conversion that
        // failed only skips the file.
        if (r3_refused_as_held()) err_show_clear(util, ERR_PASS, nullptr, nullptr);
        err_clear();
        return false;
    }
    if (run.kind == WA_WELL) well_close(h);
    else xsec_close(h);
    err_clear();
    return true;
}

// Writes the info and attributes the import changed into the copy; false,
// with the fault shown, when the copy cannot be opened for writing.
bool write_changes(const import_run& run, item& it) {
    if (!it.changed || run.kind == WA_DICT) return true;
    const std::string path = run.folder + it.target;
    auto refused = [] {
        err_show_clear(util, ERR_PASS, nullptr, nullptr);
        return false;
    };
    if (run.kind == WA_WELL) {
        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
        if (h <= 0) return refused();
        if (!it.list.empty()) std::snprintf(it.list[0].value, sizeof it.list[0].value, "%s", it.info.name);
        well_info now{};
        WELL_GETINFO(h, &now, WELL_DATA_SET);
        if (!err_code()) {
            it.info.top_depth = now.top_depth;
            it.info.bottom_depth = now.bottom_depth;
        }
        err_clear();
        well_putinfo(h, &it.info, WELL_DATA_SET);
        well_put_db(h, it.list.data(), int(it.list.size()));
        well_close(h);
    } else {
        r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
        if (h <= 0) return refused();
        if (!it.list.empty()) std::snprintf(it.list[0].value, sizeof it.list[0].value, "%s", it.xinfo.name);
        xsec_putinfo(h, &it.xinfo);
        xsec_put_db(h, it.list.data(), int(it.list.size()));
        xsec_close(h);
    }
    if (err_code()) err_show_clear(util, ERR_PASS, nullptr, nullptr);
    return true;
}

void forget_copy(import_run& run, const std::string& file) {
    std::erase(run.copied, file);
}

bool register_item(import_run& run, item& it) {
    const std::string& file = run.kind == WA_DICT ? it.name : it.target;
    if (run.batch.loaded()) {
        run.batch.add(it.entry, it.type, file, it.list, &it.dict, it.header);
        run.last_entry = it.entry;
        return true;
    }
    add_wa_entry(run.kind, it.entry.c_str(), file.c_str(), it.type.c_str(), run.folder.c_str(), &it.list,
                 &it.dict, run.kind == WA_WELL ? it.header : nullptr);
    if (err_code()) {
        err_show_clear(util, ERR_PASS, nullptr, nullptr);
        return false;
    }
    forget_copy(run, file);
    run.registered.push_back(file);
    run.last_entry = it.entry;
    return true;
}

// Removes a copy that was made for the file and has no entry.
void drop_copy(import_run& run, const item& it) {
    auto at = std::find(run.copied.begin(), run.copied.end(), it.target);
    if (at == run.copied.end()) return;
    file_layer().remove((run.folder + it.target).c_str());
    if (run.kind == WA_XSEC) file_layer().remove((run.folder + companion(it.target)).c_str());
    run.copied.erase(at);
}

// A dictionary the entry-name dialog gave a file name of its own is
// registered under that name, its file copied to it in the folder.
outcome register_dictionary(import_run& run, item& it) {
    if (it.target != it.name && !path_exists(run.dd_folder + it.target)) {
        wacopyfile(1, (run.dd_folder + it.name).c_str(), (run.dd_folder + it.target).c_str());
        if (err_code()) {
            err_show_clear(util, ERR_PASS, nullptr, nullptr);
            return outcome::stop;
        }
    }
    it.name = it.target;
    return register_item(run, it) ? outcome::done : outcome::stop;
}

outcome handle_file(import_run& run, wa_import_request& request, size_t index) {
    item it;
    it.name = request.names[index];
    it.target = it.name;
    if (run.progress) {
        wa_import_progress p{int(index) + 1, request.count, it.name.c_str()};
        send_message(run.progress, WAIMP_PROGRESS_MSG, 0, reinterpret_cast<intptr_t>(&p));
    }
    outcome o = read_item(run, it);
    if (o == outcome::skipped) request.names[index].clear();
    if (o != outcome::done) return o;
    const std::string chosen_target = it.target;
    if (!ask_entry_name(run, it, request.count)) return outcome::stop;
    if (!fit_list_name(run, it)) return outcome::skipped;
    if (run.kind == WA_DICT) return register_dictionary(run, it);
    if (!copy_in(run, it, it.target != chosen_target)) return outcome::skipped;
    if (!upgrade(run, it)) {
        drop_copy(run, it);
        return outcome::skipped;
    }
    if (!write_changes(run, it)) {
        drop_copy(run, it);
        return outcome::skipped;
    }
    if (!register_item(run, it)) {
        drop_copy(run, it);
        return outcome::stop;
    }
    return outcome::done;
}

// Writes the batch: its files are then registered.
bool write_batch(import_run& run) {
    if (!run.batch.loaded() || run.batch.files().empty()) return true;
    std::vector<std::string> files = run.batch.files();
    if (!run.batch.write_back()) {
        err_show_clear(util, ERR_PASS, nullptr, nullptr);
        return false;
    }
    for (const std::string& f : files) {
        forget_copy(run, f);
        run.registered.push_back(f);
    }
    return true;
}

// After a stop: what was handled is registered, copies without an entry
// are removed, and the user learns what was imported.
void finish_stop(import_run& run) {
    write_batch(run);
    for (const std::string& f : run.copied) {
        file_layer().remove((run.folder + f).c_str());
        if (run.kind == WA_XSEC) file_layer().remove((run.folder + companion(f)).c_str());
    }
    run.copied.clear();
    if (run.registered.empty()) return;
    std::string text = "The import stopped. These files were copied and registered:\n";
    for (const std::string& f : run.registered) text += "  " + f + "\n";
    message_box(0, text.c_str(), util, mb_ok | mb_iconinformation);
}

bool ensure_list(hwnd owner, int* has_list, const std::string& folder) {
    int present = has_list ? *has_list : (path_exists(wa_list_path(folder.c_str())) ? 1 : 0);
    if (present) return true;
    if (err_ask_clear(util, ERR_NO_LIST, nullptr, nullptr, 2) != 1) return false;
    create_work_area(folder.c_str());
    if (err_code()) {
        err_show_clear(util, ERR_PASS, "ERROR OCCURRED IN CREATING WORK AREA LIST", nullptr);
        return false;
    }
    send_dlg_item_message(owner, 14012, lb_resetcontent, 0, 0);
    if (has_list) *has_list = 1;
    return true;
}

void choose_kind(int mode, const std::string& type_filter, wa_import_request& r, std::string* filter,
                 std::string* pattern) {
    char text[256];
    if (wells_mode(mode)) {
        r.kind = WA_WELL;
        *filter = "Well Files (*.*)|*.*|";
        *pattern = "*.*";
    } else if (mode == WA_IMPORT_MODE_XSECS) {
        r.kind = WA_XSEC;
        *filter = "Xsec Files (*.*)|*.*|";
        *pattern = "*.*";
    } else {
        r.kind = WA_DICT;
        const char* format = "Data Dict. (%s)|%s|";
        *pattern = "*.ddx";
        if (type_filter == "WELL    ") *pattern = "w*.ddx", format = "Well Data Dict. (%s)|%s|";
        if (type_filter == "XSEC    ") *pattern = "m*.ddx", format = "X-sec Data Dict. (%s)|%s|";
        std::snprintf(text, sizeof text, format, pattern->c_str(), pattern->c_str());
        *filter = text;
    }
}

} // namespace

hwnd wa_import_progress_window() {
    return progress_window.load();
}

wa_import_request* import_wa_files(hwnd owner, int mode, int* has_list, const char* folder,
                                   const char* type_filter) {
    std::lock_guard<std::mutex> one_import(request_lock);
    import_run run;
    run.owner = owner;
    run.mode = mode;
    run.folder = with_slash(folder ? folder : "");
    run.type_filter = type_filter ? type_filter : " ";
    if (!ensure_list(owner, has_list, run.folder)) return nullptr;
    wa_clean_killed_imports(run.folder);

    wa_import_request& r = the_request;
    r = wa_import_request{};
    std::string filter, pattern;
    choose_kind(mode, run.type_filter, r, &filter, &pattern);
    run.kind = r.kind;
    r.folder = run.folder;
    run.dd_folder = with_slash(wa_dd_folder());
    err_clear();
    std::string start = mode == WA_IMPORT_MODE_DICTS ? run.dd_folder : import_folder_for(run.folder);
    wa_import_file_dialog(filter.c_str(), pattern.c_str(), &r, start.c_str());
    if (r.count == 0) return nullptr;

    run.source = with_slash(r.folder);
    remember_source(run.source);
    run.same_folder = wa_equal_nocase(run.source, run.folder);
    if (r.count > 3) {
        run.progress = create_dialog_param(nullptr, "REFORMAT_WA_DLG", 0, wa_import_progress_proc, 1);
        progress_window = run.progress;
        err_clear();
    }
    if ((run.kind == WA_WELL || run.kind == WA_XSEC) && r.count > 1) run.batch.load(run.folder, run.kind);

    hcursor old = set_cursor(load_cursor(nullptr, idc_wait));
    bool stopped = false;
    for (size_t i = 0; i < r.names.size() && !stopped; ++i)
        stopped = handle_file(run, r, i) == outcome::stop;
    if (!stopped && !write_batch(run)) stopped = true;
    if (stopped) finish_stop(run);
    set_cursor(old);
    if (run.progress) destroy_window(run.progress);
    progress_window = 0;
    r.entry_name = run.last_entry;
    if (stopped && run.registered.empty()) return nullptr;
    return &r;
}
