// A settings root for tests: a temporary Fenwold home with a default root
// seeded and registered in it, so any suite can read and write settings
// without touching the user's own. The previous FENWOLD_HOME comes back
// when the object goes.
#pragma once
#include "tests/support/scratch.h"

#include <optional>
#include <string>

namespace fwtest {

class temp_settings_root {
public:
    temp_settings_root();
    ~temp_settings_root();
    temp_settings_root(const temp_settings_root&) = delete;
    temp_settings_root& operator=(const temp_settings_root&) = delete;

    std::string home() const { return (dir_.path() / "home").string(); }
    const std::string& root() const { return root_; }   // ends with '/'
    std::string settings_file() const { return root_ + "User/mdl_sys.ini"; }
    std::string message_file() const { return root_ + "program/messages.ini"; }
    std::string log_file() const { return root_ + "User/error.log"; }

private:
    scratch_dir dir_;
    std::optional<std::string> old_home_;
    std::string root_;
};

} // namespace fwtest
