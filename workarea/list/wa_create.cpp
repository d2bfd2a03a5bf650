/*
 * Builds the first list of a work-area folder from the dictionaries found in the data-dictionary
 * folder. wa_list_dictionaries turns each readable .ddx file into an entry, and create_work_area
 * encodes those entries into a new temporary file that is then renamed to the list's name. The
 * temporary file is created first, so a folder that takes no files is noticed before any
 * dictionary is read.
 */
#include "workarea/list/wa_create.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/paths.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/base/temp_names.h"
#include "workarea/dictionary/data_dict.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

bool has_ddx_extension(const std::string& name) {
    // More than four characters are required, so a file called just ".ddx" does not count.
    return name.size() > 4 &&
           wa_equal_nocase(std::string_view(name).substr(name.size() - 4), ".ddx");
}

std::vector<std::string> dictionary_files(const std::string& dd_folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item :
         std::filesystem::directory_iterator(plat::resolve_path(dd_folder), ec)) {
        std::string name = item.path().filename().string();
        if (has_ddx_extension(name) && item.is_regular_file(ec)) names.push_back(name);
    }
    // Directory order is unspecified; sorting gives the same list for the same files.
    std::sort(names.begin(), names.end());
    return names;
}

// Creates a file of a new name in the folder: its handle and name, or -1.
int create_new_file(const char* folder, std::string* path) {
    // Another process may take the name between gettempfile and the exclusive open, so a fresh
    // name is tried up to 16 times.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char* name = nullptr;
        if (!gettempfile(folder, "new", &name)) return -1;
        *path = name;
        std::free(name);
        int fh = plat::file_layer().open(path->c_str(),
                                         plat::f_write | plat::f_create | plat::f_exclusive);
        if (fh >= 0) return fh;
    }
    return -1;
}

} // namespace

std::vector<wa_entry> wa_list_dictionaries(const std::string& dd_folder) {
    std::vector<wa_entry> entries;
    for (const std::string& name : dictionary_files(dd_folder)) {
        dd_header header{};
        dd_field* fields = nullptr;
        if (dd_read_header(wa_item_path(dd_folder, name).c_str(), &header, &fields) != 0) {
            err_clear();
            continue;
        }
        // Only the header is needed. What the fields hold is released before the array itself.
        dd_free_fields(header.field_count, fields);
        std::free(fields);
        // A title that fills its array has no terminator, so the last byte is given up for one.
        header.title[sizeof header.title - 1] = '\0';
        const char* type = header.kind == DD_WELL ? "WELL    " : "XSEC    ";
        entries.push_back(
            make_dd_wa(WA_DICT, header.title, type, name.c_str(), nullptr, nullptr, nullptr, 0));
    }
    return entries;
}

void create_work_area(const char* folder) {
    static const char* name = "create_work_area()";
    byte_order_detect();
    const std::string list = wa_list_path(folder);
    // Built under a new name of its own, then put in place only when no list
    // exists, so two creators never overwrite each other's list or entries
    // that were added to the first one meanwhile.
    std::string temp;
    plat::file_ops& io = plat::file_layer();
    int fh = create_new_file(folder, &temp);
    if (fh < 0) {
        err_clear();
        err_set(name, ERR_CREATE, list.c_str(), nullptr);
        return;
    }
    std::string dd_folder = wa_dd_folder();
    err_clear();
    wa_list_image image;
    image.entries = wa_list_dictionaries(dd_folder);
    std::string bytes;
    // The steps stop at the first failure. The sync comes before the rename, so the list does not
    // appear under its own name before its bytes are written out.
    bool written = !image.entries.empty() && wa_encode_list(image, &bytes) &&
                   bigwrite(fh, bytes.data(), static_cast<long>(bytes.size())) ==
                       static_cast<long>(bytes.size()) &&
                   io.sync(fh) == 0;
    io.close(fh);
    if (image.entries.empty()) {
        io.remove(temp.c_str());
        err_set(name, ERR_SETTING, "Work Area List not created.\nData dictionaries not found.\n",
                "Please check your DATA_DICT_PATH.");
        return;
    }
    // 0 means the list is in place. A positive result drops the temporary file without a fault, as
    // when a list already exists; a negative one drops it and reports ERR_WRITE.
    int published = written ? plat::rename_noreplace(temp.c_str(), list.c_str()) : -1;
    if (published != 0) io.remove(temp.c_str());
    if (published < 0) err_set(name, ERR_WRITE, list.c_str(), nullptr);
}
