// What the whole-file open targets share: the input as a file alone in a
// fresh folder of its own (conversions work beside the file they convert),
// and the count of files beside it afterwards.
#pragma once
#include "fuzz/fuzz_env.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace fwfuzz {

// The path of the input's file, name, in an emptied folder, folder.
inline std::string fresh_file(const std::string& folder, const std::string& name, const uint8_t* data,
                              size_t size) {
    const std::string dir = home().dir() + "/" + folder + "/";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    put_file(dir + name, data, size);
    return dir + name;
}

// The number of files in the folder of a path.
inline size_t files_beside(const std::string& path) {
    std::error_code ec;
    size_t n = 0;
    for (std::filesystem::directory_iterator it(std::filesystem::path(path).parent_path(), ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

} // namespace fwfuzz
