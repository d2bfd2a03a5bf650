// Arbitrary bytes as the one bitmap file of a pattern set in the older
// layout: a pattern.fll naming "PAT.BMP" (and a solid pattern), the file on
// disk spelt "pat.bmp", no pattern.dat, loaded through fill_init, which
// converts the set. A set that loads holds a device bitmap of the stated
// size, leaves a pattern.dat that loads again the same, and no longer needs
// the bitmap file; a set that does not load leaves the bitmap file as it was
// and writes no pattern.dat.
#include "display/fills/pattern_files.h"
#include "fuzz/fuzz_env.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void put_int(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    swap_copy_int(bytes.data() + at, &v);
}

void put_text(std::vector<uint8_t>& bytes, size_t at, const char* text) {
    std::memcpy(bytes.data() + at, text, std::strlen(text));
}

// pattern.fll of the older layout: a bitmap pattern in PAT.BMP and a solid one.
std::vector<uint8_t> pattern_table() {
    std::vector<uint8_t> bytes(size_t(pattern_header_size) + 2 * size_t(pattern_body_stride), 0);
    put_text(bytes, 0, "PATTERN.FLL\r\n");
    put_int(bytes, 13, 2);
    const size_t first = pattern_header_size, second = first + pattern_record_size;
    put_int(bytes, first + 0, 7);
    put_int(bytes, first + 4, 7);
    put_text(bytes, first + 8, "Input");
    put_int(bytes, first + 34, fill_bitmap);
    put_text(bytes, first + 38, "PAT.BMP");
    put_int(bytes, second + 0, 8);
    put_int(bytes, second + 4, 8);
    put_text(bytes, second + 8, "Grey");
    put_int(bytes, second + 34, fill_solid);
    put_int(bytes, second + 38, 128);
    return bytes;
}

const fill_pattern& bitmap_pattern(const fill_set* set) {
    const fill_pattern* p = fill_find(set, 7);
    if (!p || p->type != fill_bitmap || !p->bitmap || p->width <= 0 || p->height <= 0) std::abort();
    return *p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fwfuzz::home().dir() + "/older/";
    static const std::vector<uint8_t> table = pattern_table();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    fwfuzz::put_file(folder + "pattern.fll", table.data(), table.size());
    fwfuzz::put_file(folder + "pat.bmp", data, size);
    const std::string fll = folder + "pattern.fll";

    err_clear();
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    fill_set* set = fill_init(dc, fll.c_str(), nullptr);
    if (set) {
        const fill_pattern& p = bitmap_pattern(set);
        if (err_code() != 0 || !std::filesystem::exists(folder + "pattern.dat") ||
            std::filesystem::exists(folder + "pat.bmp"))
            std::abort();
        fill_set* again = fill_init(dc, fll.c_str(), nullptr);
        if (!again || again->count() != 2) std::abort();
        const fill_pattern& q = bitmap_pattern(again);
        if (q.width != p.width || q.height != p.height) std::abort();
        fill_free(again);
        fill_free(set);
    } else if (std::filesystem::exists(folder + "pattern.dat") ||
               std::filesystem::file_size(folder + "pat.bmp", ec) != size) {
        std::abort();
    }
    plat::delete_dc(dc);
    err_clear();
    return 0;
}
