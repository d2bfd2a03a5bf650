// What fuzz targets that reach settings, the registry or dialogs share: a
// Fenwold home of their own in a temporary folder (removed at exit) with a
// default settings root registered in it, headless windows, and message
// boxes answered at once.
#pragma once
#include "platform/ui/message_box.h"
#include "store/base/settings_root.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fwfuzz {

class fuzz_home {
  public:
    fuzz_home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenwold-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        ::setenv("FENWOLD_HOME", dir_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string problem;
        if (!seed_settings_root("", &root_, &problem)) {
            std::fprintf(stderr, "fuzz: %s\n", problem.c_str());
            std::abort();
        }
        plat::set_message_box_handler([](const plat::message_box_request&) { return plat::id_ok; });
    }
    ~fuzz_home() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    fuzz_home(const fuzz_home&) = delete;
    fuzz_home& operator=(const fuzz_home&) = delete;

    const std::string& dir() const { return dir_; }
    const std::string& root() const { return root_; } // ends with '/'

  private:
    std::string dir_, root_;
};

// The process's one home, made on first use.
inline const fuzz_home& home() {
    static const fuzz_home h;
    return h;
}

// Replaces a file with the input's bytes.
inline void put_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

} // namespace fwfuzz
