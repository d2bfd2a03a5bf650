// Arbitrary bytes as a registry file. The first byte picks the hive:
//   even  the machine hive, where the settings root is looked up as on every
//         settings access (reads only: a root it names may be anywhere);
//   odd   the user hive: values are stored and read back, and what was
//         there before stays readable.
#include "fuzz/fuzz_env.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "platform/sys/registry.h"
#include "store/base/settings.h"
#include "store/base/settings_root.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void machine_hive() {
    const std::string root = settings_root();
    if (!root.empty() && root.back() != '/') std::abort();
    settings_root_problem();
    plat::reg_key_exists(plat::hive::local_machine, settings_root_key);
    std::free(mdl_sys_ini_path());
    std::free(mdl_user_folder());
}

void user_hive(const std::string& hive) {
    std::string first_key, first_name, first_value;
    const auto keys = plat::profile_sections(hive);
    if (!keys.empty()) {
        first_key = keys.front();
        const auto names = plat::profile_keys(hive, first_key);
        if (!names.empty()) first_name = names.front();
        plat::reg_get_string(plat::hive::current_user, first_key, first_name, first_value);
    }
    const char* key = "Software\\Fenwold\\Fuzz";
    if (!plat::reg_set_string(plat::hive::current_user, key, "Value", " stored ")) return;
    std::string back;
    if (!plat::reg_get_string(plat::hive::current_user, key, "Value", back) || back != " stored ")
        std::abort();
    if (!plat::reg_key_exists(plat::hive::current_user, key)) std::abort();
    if (!first_name.empty() && strcasecmp(first_name.c_str(), "Value") != 0) {
        std::string again;
        plat::reg_get_string(plat::hive::current_user, first_key, first_name, again);
        if (again != first_value) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fwfuzz::home(); // before any path is taken: it moves the Fenwold home
    static const std::string machine = plat::hive_file(plat::hive::local_machine);
    static const std::string seeded = [] {
        std::string text;
        if (!plat::read_file(machine, text)) std::abort();
        return text;
    }();
    if (size < 1) return 0;
    const bool user = data[0] & 1;
    const std::string hive = plat::hive_file(user ? plat::hive::current_user : plat::hive::local_machine);
    fwfuzz::put_file(hive, data + 1, size - 1);
    if (user) user_hive(hive);
    else machine_hive();
    if (!plat::replace_file(machine, seeded)) std::abort();
    return 0;
}
