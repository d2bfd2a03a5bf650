// The palettes of USER_PATH listed for the selection dialog: one entry per
// palette name, taken from .npl files before .pal and .btm files.
#include "graphics/palette/palette_files.h"
#include "graphics/palette/palette_slots.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/dialog.h"
#include "store/base/errors.h"
#include "store/base/strings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Fills a combo box and two parallel arrays, names and file_names, with one entry per distinct
// palette name found in a folder. fill_palette_list drops the previous entries, walks the sorted
// file names, reads the palette name inside each candidate, and appends it or merges it with an
// entry of the same name. It then looks up the slot's file name in the arrays to choose the combo
// selection. The array strings are heap copies that belong to the caller's list and are released
// through free_palette_list.
void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

std::string lower(std::string s) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined
    // behaviour.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The folder's file names, sorted so that the listing does not depend on the
// order of the file system. The folder is found whatever its case.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty listing instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool ends_with(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length test comes first because size - n is unsigned and would wrap for a text shorter
    // than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

char* copy_text(const std::string& text, size_t size) {
    char* out = static_cast<char*>(std::calloc(size, 1));
    if (out) std::snprintf(out, size, "%s", text.c_str());
    return out;
}

} // namespace

void free_palette_list(char** names, char** file_names, int* count) {
    if (!names || !file_names || !count) return;
    for (int i = 0; i < *count; ++i) {
        std::free(names[i]);
        std::free(file_names[i]);
        names[i] = file_names[i] = nullptr;
    }
    *count = 0;
}

// Returns 1 only when the slot's file was found in the list and selected. With loaded 0 the list
// is still filled, but the result is 0.
int fill_palette_list(plat::hwnd dialog, const char* folder, int slot, int combo_id,
                      char** names, char** file_names, int* count, int loaded, int accept_btm) {
    static const char* const routine = "fill_palette_list";
    if (!dialog || !folder || !names || !file_names || !count) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    // Frees the first *count entries, so *count must be 0 before an array's first use.
    free_palette_list(names, file_names, count);
    plat::send_dlg_item_message(dialog, combo_id, plat::cb_resetcontent, 0, 0);
    if (std::strlen(folder) >= 1024) {
        fail(routine, "The USER_PATH is too long!");
        return 0;
    }
    const std::string found_folder = plat::resolve_path(folder);
    if (!plat::is_folder(found_folder)) {
        fail(routine, "FindFirstFile() call failed");
        return 0;
    }
    for (const std::string& found : folder_names(found_folder)) {
        // The caller's arrays need room for max_listed_palettes pointers.
        if (*count >= max_listed_palettes) break;
        // This file system keeps no short names: the whole name serves.
        const std::string file = lower(found);
        const bool candidate = ends_with(file, ".npl") || (accept_btm && get_btm_fname(file.c_str())) ||
                               ends_with(file, ".pal");
        if (!candidate) continue;
        char* name = internal_read_palette_name((found_folder + "/" + found).c_str());
        if (!name) {
            // A file that cannot be read as a palette is not listed; the
            // others still are.
            err_clear();
            continue;
        }
        // Each accepted extension is four characters with its dot, so "Rock.NPL" gives "Rock"; the
        // case is kept because found is cut, not file.
        const std::string base = found.substr(0, found.size() - 4);
        int same = -1;
        for (int i = 0; i < *count && same < 0; ++i)
            if (str_cmp_trim_nocase(names[i], name) == 0) same = i;
        if (same < 0) {
            // Both copies get the full field size, whatever the text length, so that a later .npl
            // file can overwrite them in place.
            names[*count] = copy_text(name, palette_name_size);
            file_names[*count] = copy_text(base, palette_file_name_size);
            ++*count;
            plat::send_dlg_item_message(dialog, combo_id, plat::cb_addstring, 0,
                                        reinterpret_cast<intptr_t>(name));
        } else if (ends_with(file, ".npl")) {
            // With one palette name in rock.btm, rock.npl and rock.pal, the sort order adds the
            // .btm, this step replaces it by the .npl, and the .pal is then dropped.
            std::snprintf(names[same], palette_name_size, "%s", name);
            std::snprintf(file_names[same], palette_file_name_size, "%s", base.c_str());
        }
        std::free(name);
    }
    if (!loaded) return 0;
    const char* current = get_palette_filename(slot);
    for (int i = 0; current && i < *count; ++i) {
        if (str_cmp_trim_nocase(file_names[i], current) == 0) {
            // The array index serves as the combo index, which holds only while the combo keeps
            // its entries in the order they were added.
            plat::send_dlg_item_message(dialog, combo_id, plat::cb_setcursel, uintptr_t(i), 0);
            return 1;
        }
    }
    char text[120];
    std::snprintf(text, sizeof text, "Can't find default palette file\n\"%s\".", current ? current : "");
    fail(routine, text);
    return 0;
}
