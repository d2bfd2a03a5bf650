// The Windows folder of this host, where a profile file named without a
// folder lives, and its system folder: fenwold_home() + "/Windows/" and
// that + "System32/".
#pragma once
#include <string>

namespace plat {

std::string windows_folder();
std::string system_folder();

} // namespace plat
