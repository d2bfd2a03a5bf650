// Arbitrary bytes as a parameter file in a folder being opened for loading:
// the header (OWNER: VERSION, TITLE, KVO_TITLE) decides whether the file is
// upgraded and what it is renamed to. Whatever the header says, the folder
// keeps as many files as it had, and a file of the current version beside
// it is left as it was.
#include "fuzz/fuzz_env.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/dialogs/parmfile.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* current = "[OWNER]\nOWNER=USER_DEFINED_ASCII\nVERSION=3.0\nTITLE=Keep\n";

size_t files_in(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fwfuzz::home().dir() + "/templates/";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    if (!plat::replace_file(folder + "Keep.tpl", current)) std::abort();
    fwfuzz::put_file(folder + "fuzz.tpl", data, size);
    err_clear();

    const char* extensions[] = {"tpl", "pxs"};
    const char* descriptions[] = {"Template File", "Plot File"};
    parmfile_dlg_params block{};
    block.count = 2;
    block.extensions = extensions;
    block.descriptions = descriptions;
    read_prmfile_desc(folder.c_str(), &block);

    std::string kept;
    if (files_in(folder) != 2 || !plat::read_file(folder + "Keep.tpl", kept) || kept != current) std::abort();
    err_clear();
    return 0;
}
