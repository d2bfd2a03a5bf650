// Journals of imports: noting copies, and cleaning after killed imports.
#include "workarea/importing/wa_import_journal.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/temp_names.h"
#include "store/upgrade/upgrade_files.h"
#include "workarea/list/workarea_list.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* journal_prefix = "waimport-";
constexpr const char* journal_extension = ".jnl";
constexpr const char* copy_suffix = ".cpy";   // wacopyfile's file before its rename


std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "waimport-<process>-<counter>.jnl", as note() names a journal, and no other.
bool journal_name(std::string_view name) {
    if (!name.ends_with(journal_extension)) return false;
    name.remove_suffix(std::string_view(journal_extension).size());
    return is_numbered_name(name, journal_prefix);
}

// The files the folder's list holds (lower case); false when the list
// cannot be read, and nothing may go.
bool listed_files(const std::string& folder, std::set<std::string>* files) {
    wa_list_image image;
    if (!wa_read_list(folder.c_str(), &image)) return false;
    for (const wa_entry& e : image.entries) {
        wa_entry_head head;
        wa_parse_entry(e, &head);
        if (head.file[0]) files->insert(lower(head.file));
    }
    return true;
}

// A file name the journal holds: a plain name in the folder, nothing else.
bool plain(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void clean_one(const std::string& folder, const std::string& journal, const std::set<std::string>& listed) {
    std::string text;
    if (!plat::read_file(journal, text)) return;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        const std::string file = line.substr(0, tab);
        const std::string companion = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (!plain(file)) continue;
        const bool keep = listed.contains(lower(file));
        for (const std::string& name : {file, companion}) {
            if (!plain(name)) continue;
            if (!keep) plat::file_layer().remove((folder + name).c_str());
            plat::file_layer().remove((folder + name + copy_suffix).c_str());
        }
        // The work files of a conversion of the copy that the kill cut short.
        if (!keep) remove_stale_work_files((folder + file).c_str());
    }
    plat::file_layer().remove(journal.c_str());
}

} // namespace

wa_import_journal::~wa_import_journal() {
    if (fh_ < 0) return;
    plat::file_layer().close(fh_);
    plat::file_layer().remove(path_.c_str());
}

void wa_import_journal::note(const std::string& folder, const std::string& file, const std::string& companion) {
    if (fh_ < 0) {
        path_ = numbered_name(folder + journal_prefix) + journal_extension;
        fh_ = plat::file_layer().open(path_.c_str(), plat::f_write | plat::f_create | plat::f_exclusive);
        if (fh_ < 0) return;
        plat::try_lock(fh_, plat::lock_kind::exclusive);
    }
    std::string line = file + "\t" + companion + "\n";
    plat::file_layer().write(fh_, line.data(), line.size());
}

void wa_clean_killed_imports(const std::string& folder) {
    std::error_code ec;
    std::set<std::string> listed;
    bool have_list = false;
    for (std::filesystem::directory_iterator it(plat::resolve_path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!journal_name(it->path().filename().string())) continue;
        int fh = plat::file_layer().open(it->path().c_str(), plat::f_readwrite);
        if (fh < 0) continue;
        // A journal whose import is still running is locked.
        if (plat::try_lock(fh, plat::lock_kind::exclusive) == 0) {
            if (!have_list && !listed_files(folder, &listed)) {
                plat::file_layer().close(fh);
                return;
            }
            have_list = true;
            clean_one(folder, it->path().string(), listed);
        }
        plat::file_layer().close(fh);
    }
}
