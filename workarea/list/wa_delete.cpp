/*
 * Cuts entries out of a work area's list and deletes the files that belong to them. Entry removal
 * goes through remove_where, which runs one list rewrite and leaves the choice of entry to a pick
 * function: by name and file in wa_delete_entry, by field values in wa_list_rebuild. Files are
 * deleted after the list has been dealt with. wa_delete_models combines both for the models of a
 * cross section, while the last two functions touch only the disk.
 */
#include "workarea/list/wa_delete.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_models.h"
#include "workarea/list/wa_surgery.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string trimmed(const char* s) {
    return std::string(wa_trim(s ? s : ""));
}

// The folder checked and ending with a separator, or empty.
std::string checked_folder(const char* folder) {
    char given[1024];
    char checked[1024];
    std::snprintf(given, sizeof given, "%s", folder ? folder : "");
    if (validate_path2(given, checked, sizeof checked) != 0) {
        // The fault is dropped; callers take the empty result as the sign to stop.
        err_clear();
        return {};
    }
    return checked;
}

const wa_temp_policy remove_policy{"workarea.zaz", true, true};

// Removes the entry an edit picks; the removed entry's head in *removed.
bool remove_where(const std::string& folder, wa_entry_head* removed,
                  const std::function<int(const std::vector<wa_entry>&)>& pick) {
    wa_surgery_result r = wa_list_surgery(folder.c_str(), remove_policy, [&](wa_list_image& image) {
        // pick gives an index, or a negative number when nothing matches, and the image is then
        // left as it was.
        int at = pick(image.entries);
        if (at < 0) return false;
        // The head is parsed before the erase, since the entry's text is gone afterwards.
        if (removed) wa_parse_entry(image.entries[at], removed);
        image.entries.erase(image.entries.begin() + at);
        return true;
    });
    // Callers get only yes or no, so a busy list and a missing entry look the same to them.
    err_clear();
    return r == wa_surgery_result::done;
}

int pick_by_name(const std::vector<wa_entry>& entries, const char* label, const std::string& name,
                 const std::string& file, bool by_name, bool by_file) {
    int last = -1;
    wa_entry_head head;
    for (size_t i = 0; i < entries.size(); ++i) {
        wa_parse_entry(entries[i], &head);
        if (std::strcmp(head.label, label) != 0) continue;
        bool name_ok = !by_name || wa_equal_nocase(head.name, name);
        bool file_ok = !by_file || wa_equal_nocase(head.file, file);
        if (!name_ok || !file_ok) continue;
        // Name and file together return the first match, a single criterion the last. With the
        // names A, B, a at 0, 1, 2, the name "A" alone picks 2; with the file of entry 0 as well
        // it picks 0.
        if (by_name && by_file) return static_cast<int>(i);
        last = static_cast<int>(i);
    }
    return last;
}

bool criterion_matches(int kind, const ddinfo_entry& criterion, const ddinfo_entry& value) {
    // Outside dictionaries, values must agree exactly, letter case and blanks included. For
    // dictionaries a file name ignores case, and other values ignore the blanks around them.
    if (kind != WA_DICT) return std::strncmp(criterion.value, value.value, sizeof value.value) == 0;
    if (std::strstr(criterion.code, "FILENAME"))
        return wa_equal_nocase(value.value, criterion.value);
    return trimmed(criterion.value) == trimmed(value.value);
}

void remove_file_in(const std::string& folder, std::string_view name) {
    std::string path = wa_item_path(folder, name);
    if (!path.empty()) plat::file_layer().remove(path.c_str());
}

} // namespace

int wa_delete_entry(const char* folder, int kind, const char* name, const char* file,
                    bool remove_file) {
    const char* label = wa_kind_label(kind);
    std::string dir = checked_folder(folder);
    std::string wanted_name = trimmed(name), wanted_file = trimmed(file);
    // A null argument is no criterion, but an empty string is one and matches an empty name. Both
    // null would match every entry of the kind, so that is turned away.
    bool by_name = name != nullptr, by_file = file != nullptr;
    if (!label || dir.empty() || (!by_name && !by_file)) return 0;
    wa_entry_head removed;
    bool done = remove_where(dir, &removed, [&](const std::vector<wa_entry>& entries) {
        return pick_by_name(entries, label, wanted_name, wanted_file, by_name, by_file);
    });
    if (!done) return 0;
    // The file name comes from the removed entry, as the caller may have given only the item's
    // name. A failed rewrite returns above, so a file still listed is kept.
    if (remove_file) remove_file_in(dir, removed.file);
    return 1;
}

int wa_list_rebuild(int kind, const char* folder, const std::vector<ddinfo_entry>& criteria) {
    const char* label = wa_kind_label(kind);
    std::string dir = checked_folder(folder);
    // Without criteria, 0 matches out of 0 would pick the first entry of the kind, so an empty set
    // is refused.
    if (criteria.empty() || !label || dir.empty()) return 0;
    bool done = remove_where(dir, nullptr, [&](const std::vector<wa_entry>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!wa_entry_is(entries[i], label)) continue;
            std::vector<ddinfo_entry> values = wa_gather_values(entries[i], criteria);
            size_t matched = 0;
            for (size_t c = 0; c < criteria.size(); ++c)
                matched += criterion_matches(kind, criteria[c], values[c]);
            if (matched == criteria.size()) return static_cast<int>(i);
        }
        return -1;
    });
    return done ? 1 : 0;
}

int wa_delete_models(const char* folder, const char* xsec_file) {
    std::string dir = checked_folder(folder);
    std::string file = xsec_file ? xsec_file : "";
    // At least three characters are needed so that something is left after the first two are cut
    // off.
    if (dir.empty() || !wa_safe_name(file) || file.size() < 3) return 1;
    // The related names share this tail: "xsline1" gives "ddline1" and "aaline1" for the model
    // folders and "xpline1" for the cross plot.
    const std::string tail = file.substr(2);
    struct model_kind {
        const char* prefix;
        const char* label;
        int kind;
    };
    for (const model_kind& m :
         {model_kind{"dd", "PLTMODEL:", WA_PLTMODEL}, model_kind{"aa", "AVOMODEL:", WA_AVOMODEL}}) {
        std::string models = wa_item_path(dir, m.prefix + tail);
        if (models.empty() || !plat::is_folder(models)) continue;
        std::vector<ddinfo_entry> criteria(1);
        std::snprintf(criteria[0].code, sizeof criteria[0].code, "%s", m.label);
        std::snprintf(criteria[0].value, sizeof criteria[0].value, "%s", file.c_str());
        int found = 0;
        wa_list_read_sel(m.kind, dir.c_str(), criteria, &found);
        // wa_list_rebuild compares these values with letter case, so if the name as given finds
        // nothing, its upper-case form is tried and then also used for the removal.
        if (found == 0) {
            for (char* c = criteria[0].value; *c; ++c)
                *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            wa_list_read_sel(m.kind, dir.c_str(), criteria, &found);
        }
        // Each call removes only the first match, so it is repeated once for every entry found.
        for (int i = 0; i < found; ++i)
            wa_list_rebuild(m.kind, dir.c_str(), criteria);
        wa_remove_tree(models + "/");
    }
    std::string cross_plot = wa_item_path(dir, "xp" + tail);
    if (!cross_plot.empty() && plat::path_exists(cross_plot))
        plat::file_layer().remove(cross_plot.c_str());
    err_clear();
    return 1;
}

void wa_remove_tree(const std::string& folder) {
    std::string path = plat::resolve_path(folder);
    // With a slash at the end, a link to a folder would be looked up as the folder itself. The
    // root and an empty path are refused next.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path == "/") return;
    std::error_code ec;
    // A path that is itself a link is not a directory to symlink_status and is left alone;
    // remove_all deletes links below the folder without following them.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
        std::filesystem::remove_all(path, ec);
}

void wa_remove_model_files(const char* folder, const char* file) {
    char extension[256] = {};
    path_split(file ? file : "", nullptr, nullptr, nullptr, extension);
    std::string dir = folder ? folder : "";
    // An extension of ".12" gives iltvel.12, iltden.12 and iltpos.12; an empty one gives the bare
    // names.
    for (const char* stem : {"iltvel", "iltden", "iltpos"})
        remove_file_in(dir, std::string(stem) + extension);
}
