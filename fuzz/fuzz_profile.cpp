// Arbitrary bytes as an INI file, for the profile engine and the files the
// library reads through it. The first byte picks the file:
//   0  any profile file: every section and key read, values cut to small
//      buffers, a key written and removed again while the rest stays;
//   1  the settings file mdl_sys.ini: settings reads and writes, the help
//      ranges and the error settings it names;
//   2  mdl_ver.ini: the version description;
//   3  the message file: the text of every code it holds.
#include "fuzz/fuzz_env.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/dialogs/help.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr const char* added_key = "Fuzz_Added_Key";

struct files {
    std::string settings, settings_text, version, messages, scratch;
    files() {
        const std::string& root = fwfuzz::home().root();
        settings = root + "User/mdl_sys.ini";
        version = root + "program/mdl_ver.ini";
        messages = root + "program/messages.ini";
        scratch = fwfuzz::home().dir() + "/any.ini";
        if (!plat::read_file(settings, settings_text)) std::abort();
    }
};

// The classic buffer form must end what it stores in a NUL (a list in two)
// and never store more than the buffer holds.
void read_cut(const char* section, const char* key, const std::string& file) {
    for (size_t size : {1u, 2u, 3u, 7u}) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        size_t n = plat::get_profile_string(section, key, "dflt", buffer, size, file.c_str());
        if (n >= size || buffer[n] != '\0' || (size < sizeof buffer && buffer[size] != '#')) std::abort();
    }
}

void any_profile(const std::string& file) {
    std::map<std::pair<std::string, std::string>, std::string> before;
    const auto sections = plat::profile_sections(file);
    for (size_t s = 0; s < sections.size() && s < 40; ++s) {
        for (const std::string& key : plat::profile_keys(file, sections[s])) {
            auto value = plat::profile_value(file, sections[s], key);
            if (!value) std::abort(); // a listed key has a value
            before.emplace(std::pair{sections[s], key}, *value);
            if (before.size() > 200) break;
        }
        read_cut(sections[s].c_str(), nullptr, file);
    }
    read_cut(nullptr, nullptr, file);
    for (const auto& [where, value] : before) read_cut(where.first.c_str(), where.second.c_str(), file);

    // A name with a NUL in it cannot be passed in the classic form.
    std::string section = "Fuzz";
    if (!sections.empty() && sections.front().find('\0') == std::string::npos) section = sections.front();
    if (!plat::write_profile_string(section.c_str(), added_key, "added", file.c_str())) return;
    if (plat::profile_value(file, section, added_key) != "added") std::abort();
    if (!plat::write_profile_string(section.c_str(), added_key, nullptr, file.c_str())) std::abort();
    for (const auto& [where, value] : before) {
        if (strcasecmp(where.second.c_str(), added_key) == 0) continue;
        if (plat::profile_value(file, where.first, where.second) != value) std::abort();
    }
}

void settings_file(const files& f) {
    char value[64];
    for (const char* key : {"USER_PATH", "DATA_DICT_PATH", "PROGRAM_PATH"})
        read_sys_ini_key("K47", key, "", value, sizeof value);
    const char* keys[] = {"TRACKING_FILE", "MSG_FILE", "SHOW_LOG"};
    char* values[3] = {};
    read_sys_ini_section("ERROR", keys, values, 3);
    for (char* v : values) std::free(v);
    const char* list[] = {nullptr};
    char* names[16] = {};
    read_sys_ini_section("HELP", list, names, 16);
    for (char* n : names) std::free(n);
    char scanned[1024];
    ini_scan_value("GENERAL", "HELP_PATH", scanned, f.settings.c_str());
    err_init(nullptr, 0, "Fuzz", "fenwold");
    help_init(nullptr, nullptr, nullptr, 0);
    if (help_range_count() > help_max_ranges) std::abort();
    help_term();
    if (write_sys_ini_key("REFORMAT", "NEW_WAENTRY", "fuzz well", nullptr) == 1) {
        char back[64] = "";
        read_sys_ini_key("REFORMAT", "NEW_WAENTRY", "", back, sizeof back);
        if (std::strcmp(back, "fuzz well") != 0 && std::strcmp(back, "") != 0) std::abort();
    }
    version_info info;
    read_version_info("GENERAL", "fuzz", nullptr, &info);
    err_free();
}

void version_file() {
    version_info info;
    for (const char* section : {"GENERAL", "K47", ""}) {
        read_version_info(section, "fuzz", (fwfuzz::home().root() + "program").c_str(), &info);
        if (!std::memchr(info.version, '\0', sizeof info.version) || !std::memchr(info.date, '\0', sizeof info.date))
            std::abort();
    }
}

void message_file(const files& f) {
    err_init(nullptr, 0, "Fuzz", "fenwold");
    for (const std::string& section : plat::profile_sections(f.messages)) {
        const long code = std::strtol(section.c_str(), nullptr, 10);
        if (code <= 1000001 || code > 9999999) continue;
        err_set("fuzz", int(code), "first %s %n text", "second");
        char* message = nullptr;
        err_get(&message);
        if (message && std::strlen(message) > 16 * 255 + 16 + 1023) std::abort();
        err_clear();
    }
    err_free();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const files f;
    if (size < 1) return 0;
    const int which = data[0] % 4;
    ++data;
    --size;
    err_clear();
    // Every input starts from the default settings.
    if (!plat::replace_file(f.settings, f.settings_text)) std::abort();
    switch (which) {
    case 0:
        fwfuzz::put_file(f.scratch, data, size);
        any_profile(f.scratch);
        break;
    case 1:
        fwfuzz::put_file(f.settings, data, size);
        settings_file(f);
        break;
    case 2:
        fwfuzz::put_file(f.version, data, size);
        version_file();
        break;
    default:
        fwfuzz::put_file(f.messages, data, size);
        message_file(f);
        break;
    }
    err_clear();
    return 0;
}
