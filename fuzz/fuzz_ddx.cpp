// Arbitrary bytes as a data dictionary file. Whatever reads must also write
// and read back as the same dictionary.
#include "fuzz/memory_file.h"
#include "store/base/errors.h"
#include "workarea/dictionary/data_dict.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// A scratch file for the written copy, removed when the run ends.
struct scratch_file {
    // The random number gives each process its own file, so parallel runs do not read each other's
    // copy.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("fuzz_ddx_" + std::to_string(std::random_device{}()) + ".ddx"))
                           .string();
    ~scratch_file() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

bool same_choices(const dd_field& a, const dd_field& b) {
    if (a.choice_count != b.choice_count) return false;
    for (int i = 0; i < a.choice_count; ++i) {
        const dd_choice& x = a.choices[i];
        const dd_choice& y = b.choices[i];
        if (std::strcmp(x.first, y.first) != 0) return false;
        // A null second text and an empty one count as equal, so a choice without a second text
        // may come back in either form.
        bool x2 = x.second && x.second[0], y2 = y.second && y.second[0];
        if (x2 != y2 || (x2 && std::strcmp(x.second, y.second) != 0)) return false;
    }
    return true;
}

bool same_fields(const data_dict& a, const data_dict& b) {
    // The counts are compared first, because the loop below indexes both field arrays up to the
    // count of a.
    if (a.header.field_count != b.header.field_count || a.header.box_count != b.header.box_count)
        return false;
    for (int i = 0; i < a.header.field_count; ++i) {
        const dd_field& x = a.fields[i];
        const dd_field& y = b.fields[i];
        if (std::strcmp(x.code, y.code) != 0 || x.kind != y.kind || x.decimals != y.decimals)
            return false;
        // Choices are compared for text fields only; other kinds may differ in them and still
        // pass.
        if (x.kind == DD_TEXT && x.choice_count > 0 && !same_choices(x, y)) return false;
    }
    return true;
}

} // namespace

// An input that cannot be read, or is read but not written, is no failure. Once the copy is
// written, though, it must read back with the same fields, or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const scratch_file scratch;
    const std::string& out = scratch.path;
    fwfuzz::memory_file file("fuzz.ddx", data, size);
    plat::scoped_file_layer use(file);
    err_clear();
    data_dict first{};
    if (dd_read_dict("fuzz.ddx", &first) == 0 &&
        wr_dd_file(out.c_str(), &first.header, first.fields, first.boxes) == 0) {
        data_dict second{};
        if (dd_read_dict(out.c_str(), &second) != 0 || !same_fields(first, second)) std::abort();
        dd_free(&second);
    }
    // Reached after a failed read too, which is why first starts out zeroed.
    dd_free(&first);
    dd_header h{};
    // Reads the same bytes again with null for the fields and boxes, to exercise the call that
    // asks for the header alone.
    rd_dd_file("fuzz.ddx", &h, nullptr, nullptr);
    dd_display_clear();
    err_clear();
    return 0;
}
