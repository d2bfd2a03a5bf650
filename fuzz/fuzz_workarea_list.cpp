// Arbitrary bytes as a work-area list and as a sort-order file: decoded in
// memory (every entry parsed, its fields and union taken, the list encoded
// again and compared), then read from a file by the openers and the
// filtered-list reader, which also run the upgrades of older versions.
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_filter.h"
#include "workarea/list/wa_models.h"
#include "workarea/list/wa_rebuild.h"
#include "workarea/selector/wa_sort.h"
#include "workarea/list/wa_upgrade.h"
#include "workarea/list/workarea_list.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// A folder of this run's own, removed when the run ends.
struct scratch_folder {
    std::filesystem::path path;
    scratch_folder() {
        path = std::filesystem::temp_directory_path() /
               ("fenwold-fuzz-wa-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        plat::set_message_box_handler(
            [](const plat::message_box_request&) { return plat::id_cancel; });
    }
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string& folder() {
    static scratch_folder scratch;
    static const std::string dir = scratch.path.string() + "/";
    return dir;
}

void put(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder() + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void in_memory(const std::string& bytes) {
    wa_list_image image;
    if (wa_decode_list(bytes, &image) != wa_fault::none) return;
    std::vector<std::string> labels;
    wa_entry_head head;
    for (const wa_entry& e : image.entries) {
        wa_parse_entry(e, &head);
        wa_parse_fields(e, &head);
        wa_field_view view;
        get_union_of_fields(e, &view, labels);
        for (size_t i = 0; i < view.slots.size(); ++i)
            (void)view.value(e, i);
        std::string copy = e;
        wa_convert_commas(copy);
    }
    wa_models_from_entries(WA_PLTMODEL, image.entries);
    std::string again;
    if (wa_encode_list(image, &again)) {
        wa_list_image back;
        if (wa_decode_list(again, &back) != wa_fault::none || back.entries != image.entries)
            std::abort();
    }
}

void from_files(const std::string& bytes) {
    const std::string& dir = folder();
    put("workarea.lst", bytes);
    put("wawell.srt", bytes);
    wa_list_result result;
    get_work_area_list(dir.c_str(), WASEL_WELLS, " ", &result);
    wa_sort_state state;
    state.fields = result.fields;
    wa_sort_read(dir.c_str(), &state);
    wa_sort_entries(state, result.entries, result.views);
    err_clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    in_memory(bytes);
    wa_sort_decode(bytes);
    from_files(bytes);
    return 0;
}
