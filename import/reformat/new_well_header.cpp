// A new well's header through the header editor library, and the file name
// the work area gives the new well.
//
// The library is loaded at the first new well and its procedures stay bound
// for the life of the process. Without it no new well can be described; the
// user is told so, since a Reformat that silently does nothing looks like a
// fault of the import.
#include "import/reformat/new_well_header.h"

#include "import/dialog/fenwold_dlg.h"
#include "import/reformat/reformat_steps.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/libraries.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/well/well_header_records.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/dictionary/location_systems.h"
#include "workarea/dictionary/well_attributes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr const char* missing_editor_text =
    "The well header editor (wellheader library) could not be loaded.\n"
    "A new well cannot be created without it.";

struct wellheader_binding {
    std::string name = wellheader_library;
    void* library = nullptr;
    edit_well_header_proc edit = nullptr;
    dd_fields_proc num_fields = nullptr;
    dd_fields_proc fields = nullptr;
};

wellheader_binding& binding() {
    static wellheader_binding b;
    return b;
}

template <typename Proc>
void bind(void* library, const char* name, Proc& proc) {
    void* f = nullptr;
    if (load_function(0, library, name, &f, 0)) proc = reinterpret_cast<Proc>(f);
}

wellheader_binding& bound_editor() {
    wellheader_binding& b = binding();
    if (!b.library && load_library(0, b.name.c_str(), &b.library, 0)) {
        bind(b.library, "EditWellHeader", b.edit);
        bind(b.library, "GetDDNumFields", b.num_fields);
        bind(b.library, "GetDDFields", b.fields);
    }
    return b;
}

// The new header's location list (for the system) and its one location
// block with null values; false when memory runs out.
bool add_header_parts(well_header* header, int system, const wellheader_binding& b) {
    free_header_parts(header);
    header->loc_list = well_new_loc_list();
    header->loc_blocks = static_cast<well_loc_block*>(std::calloc(1, sizeof(well_loc_block)));
    if (!header->loc_list || !header->loc_blocks) {
        free_header_parts(header);
        return false;
    }
    if (b.num_fields) b.num_fields(header->loc_list, system);
    if (b.fields) b.fields(header->loc_list, system);
    header->run_count = 1;
    well_clear_block(header->loc_blocks);
    return true;
}

// The generated file name of the well in the folder; empty when none could
// be made (the fault is then on the error stack).
std::string new_well_path(well_header* header, const char* folder) {
    well_info info{};
    data_dict dict{};
    int count = 0;
    char filename[dd_filename_size] = {};
    ddinfo_entry* entries = build_well_ddinfo(header, &info, &dict, &count, folder, filename);
    std::free(entries);
    dd_free(&dict);
    if (!filename[0]) return {};
    char path[1024];
    std::snprintf(path, sizeof path - 1, "%s", folder ? folder : "");
    path_add_slash(path);
    return std::string(path) + filename;
}

} // namespace

int dd_file_system(const char* dd_file) {
    for (const loc_system& s : loc_systems)
        if (dd_file && strcasecmp(dd_file, s.dict_name) == 0) return s.number;
    return LOC_WELLNAME;
}

int reformat_loc_system() {
    char value[64] = {};
    if (read_sys_ini_key("REFORMAT", "DD_FILE", "wcdn_twp", value, sizeof value) <= 0)
        std::snprintf(value, sizeof value, "%s", "wcdn_twp");
    return dd_file_system(value);
}

void wellheader_use_library(const char* name) {
    wellheader_binding& b = binding();
    b = wellheader_binding{};
    b.name = name ? name : "";
}

void free_header_parts(well_header* header) {
    if (!header) return;
    well_free_loc_list(header->loc_list);
    header->loc_list = nullptr;
    std::free(header->loc_blocks);
    header->loc_blocks = nullptr;
    header->run_count = 0;
}

int fill_well_dd(plat::hwnd window, char* well_path, well_header* header,
                 const char* work_area_folder) {
    well_path[0] = '\0';
    const wellheader_binding& b = bound_editor();
    if (!b.edit) {
        plat::message_box(window, missing_editor_text, fenwold_box_caption,
                          plat::mb_ok | plat::mb_iconwarning);
        return 0;
    }
    if (!header) return 0;
    if (!add_header_parts(header, reformat_loc_system(), b)) {
        err_set("fill_well_dd", ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    if (b.edit(header, work_area_folder, 1) != edit_well_header_cancelled) {
        std::string path = new_well_path(header, work_area_folder);
        if (!path.empty() && path.size() < reformat_path_size) {
            std::snprintf(well_path, reformat_path_size, "%s", path.c_str());
            return 1;
        }
        return 0;
    }
    free_header_parts(header);
    return 0;
}
