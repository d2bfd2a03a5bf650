// Arbitrary bytes as a pattern set: the first 30 + count x 1152 bytes (the
// count the header claims, as far as the input reaches) become pattern.fll,
// the rest pattern.dat. A set that loads must hold the count its table
// claims, with a device bitmap of the stated size for every bitmap pattern,
// and must survive a save and a second load unchanged in count.
#include "display/fills/pattern_files.h"
#include "fuzz/fuzz_env.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void check(const fill_set* set) {
    if (int(set->list_order.size()) != set->count()) std::abort();
    for (const fill_pattern& p : set->patterns) {
        if (p.type == fill_solid) continue;
        plat::bitmap_info info;
        if (p.type != fill_bitmap || !plat::get_bitmap_info(p.bitmap, &info) || info.width != p.width ||
            info.height != p.height || !pattern_file_name_plain(p.file_name.c_str()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = fwfuzz::home().dir() + "/first/", second = fwfuzz::home().dir() + "/second/";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    size_t split = size;
    if (size >= size_t(pattern_header_size)) {
        int32_t count = 0;
        swap_from_int(data + 13, &count);
        if (count >= 0)
            split = std::min<size_t>(size, size_t(pattern_header_size) + size_t(count) * pattern_body_stride);
    }
    fwfuzz::put_file(first + "pattern.fll", data, split);
    fwfuzz::put_file(first + "pattern.dat", data + split, size - split);

    err_clear();
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    fill_set* set = fill_init(dc, (first + "pattern.fll").c_str(), nullptr);
    if (set) {
        check(set);
        fill_write((second + "pattern.fll").c_str(), set, nullptr);
        if (err_code() != 0) std::abort();
        fill_set* again = fill_init(dc, (second + "pattern.fll").c_str(), nullptr);
        if (!again || again->count() != set->count()) std::abort();
        check(again);
        fill_free(again);
        fill_free(set);
    }
    plat::delete_dc(dc);
    err_clear();
    return 0;
}
