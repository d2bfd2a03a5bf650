/*
 * Points FENWOLD_HOME at a temporary home, seeds a settings root, and restores the variable
 * afterwards.
 */
#include "tests/support/settings_root.h"

#include "store/base/settings_root.h"

#include <cstdlib>
#include <stdexcept>

namespace fwtest {

temp_settings_root::temp_settings_root() {
    // With no variable set, old_home_ stays empty, which tells the destructor to unset it again.
    if (const char* old = std::getenv("FENWOLD_HOME")) old_home_ = old;
    setenv("FENWOLD_HOME", home().c_str(), 1);
    std::string problem;
    if (!seed_settings_root("", &root_, &problem))
        throw std::runtime_error("cannot seed a settings root: " + problem);
}

temp_settings_root::~temp_settings_root() {
    if (old_home_) setenv("FENWOLD_HOME", old_home_->c_str(), 1);
    else unsetenv("FENWOLD_HOME");
}

} // namespace fwtest
