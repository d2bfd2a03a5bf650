// A scratch folder per test, removed afterwards.
#pragma once
#include <filesystem>
#include <string>

namespace fwtest {

// Owns its folder. Copying is deleted because the copy's destructor would remove the folder while
// the first object still used it.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Only joins the name to the folder; it creates nothing.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);

} // namespace fwtest
