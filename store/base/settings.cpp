// Settings file and INI access over the platform's profile strings. No
// state is kept between calls: the settings path is looked up each time,
// the profile layer serialises writers and replaces files atomically, so
// worker threads read settings beside the dialog thread safely.
#include "store/base/settings.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/profile.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings_root.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Every routine here reaches INI text through the platform's profile calls, except the line
// scanner ini_scan_value, which reads the file itself. Routines for the settings file ask
// settings_file() for the path on each call, so a newly registered root takes effect at the next
// access. The array readers empty the caller's slots and then hand read_section a small lambda
// that reads one value; the two WRITE_INI routines do the same with write_pairs. read_version_info
// combines both worlds: it may take a folder from the settings file, then reads mdl_ver.ini in
// that folder.
const char* const settings_damaged_caption = "Holmvetric Modelling";
const char* const settings_damaged_text =
    "Your MDL_SYS.INI file appears to be bad, missing, or damaged.\n\nPlease run a Velk Install to "
    "update your settings. If you are running a network version of Velk, please run a Velk User "
    "Install instead.\nFor help, check with your system administrator or contact Holmvetric "
    "support.";

namespace {

// Counts the ending NUL. ini_scan_value takes no size argument and relies on this constant, so its
// callers' buffers must grow whenever this does.
constexpr size_t value_size = 1024; // a value or a key list: 1023 characters

// None becomes an empty string, so a caller that must tell none from empty has to test the pointer
// itself. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::string> registered_root() {
    std::string root = settings_root();
    return root.empty() ? std::nullopt : std::optional<std::string>(root);
}

// The name is joined without a separator because settings_root() ends a non-empty root with '/'.
// For the root "D:/mdl/" the result is "D:/mdl/User/mdl_sys.ini".
std::optional<std::string> settings_file() {
    auto root = registered_root();
    if (!root) return std::nullopt;
    return *root + "User/mdl_sys.ini";
}

// strdup allocates with malloc, which is what lets callers release the text with free().
char* new_text(const std::optional<std::string>& text) {
    return text ? strdup(text->c_str()) : nullptr;
}

// Runs before the readers' later checks, so a caller can free every slot even after a call that
// found nothing.
void clear_slots(char** values, int count) {
    for (int i = 0; values && i < count; ++i) values[i] = nullptr;
}

// Stores up to `count` names of a NUL-separated list as new strings.
int store_names(const char* list, char** values, int count) {
    // An empty string ends the list. "A", NUL, "BC", NUL, NUL stores two names: p steps 2
    // characters past "A", then 3 past "BC", and meets the last NUL.
    int found = 0;
    for (const char* p = list; *p && found < count; p += std::strlen(p) + 1)
        values[found++] = strdup(p);
    return found;
}

// The shared body of the section readers: `read` fills a 1024-byte buffer
// with one value (key given) or the key list (key none) and returns the
// characters read.
template <typename Read>
int read_section(const char* const* keys, char** values, int count, Read read) {
    // One byte more than `read` may fill, and it stays zero, so store_names meets an end even when
    // a key list takes up all 1024 bytes.
    std::vector<char> buffer(value_size + 1, '\0');
    // Only a missing first key selects the key list. A missing key further on is merely skipped,
    // and its slot stays none.
    if (!keys || !keys[0]) {
        if (read(nullptr, buffer.data()) <= 0) return 0;
        return store_names(buffer.data(), values, count);
    }
    // Values keep the index of their key, so the slots can have gaps: with only the first and
    // third of three keys present, the result is 2 and values[1] is none.
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (!keys[i]) continue;
        std::string key = upper(keys[i]);
        // The buffer is shared by all keys; emptying it keeps the previous key's value from being
        // taken for this one when a read leaves it untouched.
        buffer[0] = '\0';
        if (read(key.c_str(), buffer.data()) > 0 && buffer[0]) {
            values[i] = strdup(buffer.data());
            ++found;
        }
    }
    return found;
}

// The shared body of the writers: `write` returns 1 on success.
template <typename Write>
int write_pairs(const char* name, const char* section, const char* const* keys,
                const char* const* values, int count, const char* path, int check, Write write) {
    std::string sect = upper(section);
    if (!keys || !values) return 0;
    // Tested before any pair is written, so a missing file is reported rather than written to.
    // With `check` 0 the test is skipped.
    if (check && path_access(path, 0) != 0) {
        err_set(name, ERR_PATH, path, nullptr);
        return ERR_PATH;
    }
    for (int i = 0; i < count; ++i) {
        // Incomplete pairs are passed over but still counted in the result, which is `count` and
        // not the number of pairs written.
        if (!keys[i] || !values[i]) continue;
        if (!write(sect.c_str(), upper(keys[i]).c_str(), values[i])) {
            // Stops at the first failure. Pairs written before it stay in the file, although the
            // result is 0.
            err_set(name, ERR_WRITE, path, nullptr);
            return 0;
        }
    }
    return count;
}

} // namespace

char* mdl_sys_ini_path() { return new_text(settings_file()); }

char* mdl_user_folder() {
    auto root = registered_root();
    return new_text(root ? std::optional<std::string>(*root + "User") : std::nullopt);
}

int read_sys_ini_key(const char* section, const char* key, const char* def, char* buffer,
                     int size) {
    auto file = settings_file();
    if (!file || !buffer || size <= 0) return 0;
    std::string sect = upper(section);
    std::string k = upper(key);
    // None is passed on as none, not as the empty string upper() makes of it, since a missing key
    // is what asks the profile layer for the section's key names.
    size_t n = plat::get_profile_string(section ? sect.c_str() : nullptr, key ? k.c_str() : nullptr,
                                        def, buffer, static_cast<size_t>(size), file->c_str());
    // Key lists are exempt, so a key that happens to be named FAIL raises no alarm. The comparison
    // is exact: "fail" or "FAIL " passes as an ordinary value.
    if (key && std::strcmp(buffer, "FAIL") == 0) {
        buffer[0] = '\0';
        plat::message_box(0, settings_damaged_text, settings_damaged_caption,
                          plat::mb_ok | plat::mb_iconerror);
        return 0;
    }
    return static_cast<int>(n);
}

int write_sys_ini_key(const char* section, const char* key, const char* value, const char*) {
    auto file = settings_file();
    if (!file) return 0;
    return plat::write_profile_string(section, key, value, file->c_str());
}

int read_sys_ini_section(const char* section, const char* const* keys, char** values, int count) {
    if (!values || count <= 0) return 0;
    clear_slots(values, count);
    std::string sect = upper(section).substr(0, value_size - 1);
    return read_section(keys, values, count, [&](const char* key, char* buffer) {
        return read_sys_ini_key(sect.c_str(), key, "", buffer, static_cast<int>(value_size));
    });
}

int READ_INI(const char* section, const char* const* keys, char** values, int count,
             const char* path) {
    if (!values || count <= 0) return 0;
    clear_slots(values, count);
    if (!path || !*path) {
        err_set("READ_INI", ERR_PATH, path, nullptr);
        return 0;
    }
    if (!section) return 0;
    std::string sect = upper(section);
    // The value "FAIL" has no special meaning here and is handed back like any other.
    return read_section(keys, values, count, [&](const char* key, char* buffer) {
        return static_cast<int>(
            plat::get_profile_string(sect.c_str(), key, "", buffer, value_size, path));
    });
}

int READ_INI_SYS(const char* section, const char* const* keys, char** values, int count,
                 const char* path) {
    if (!values || count <= 0) return 0;
    clear_slots(values, count);
    if (!path || !*path) {
        err_set("READ_INI", ERR_PATH, path, nullptr);
        return 0;
    }
    if (!section) return 0;
    std::string sect = upper(section);
    // Going through read_sys_ini_key brings its "FAIL" test along: such a key shows the box,
    // leaves its slot none, and the remaining keys are still read.
    return read_section(keys, values, count, [&](const char* key, char* buffer) {
        return read_sys_ini_key(sect.c_str(), key, "", buffer, static_cast<int>(value_size));
    });
}

int WRITE_INI(const char* section, const char* const* keys, const char* const* values, int count,
              const char* path, int check) {
    return write_pairs("WRITE_INI", section, keys, values, count, path, check,
                       [&](const char* s, const char* k, const char* v) {
                           // A missing path counts as a failed write, so write_pairs reports it at
                           // the first complete pair.
                           return path && plat::write_profile_string(s, k, v, path) == 1;
                       });
}

int WRITE_INI_SYS(const char* section, const char* const* keys, const char* const* values,
                  int count, const char* path, int check) {
    return write_pairs("WRITE_INI", section, keys, values, count, path, check,
                       [](const char* s, const char* k, const char* v) {
                           return write_sys_ini_key(s, k, v, nullptr) == 1;
                       });
}

// Despite its name this writes. Both file tests come before the argument test, so a missing
// settings file is reported even when the arrays are missing too.
int READ_CFG(const char* section, const char* const* keys, const char* const* values, int count) {
    auto file = settings_file();
    if (!file) return 0;
    if (path_access(file->c_str(), 0) != 0) {
        err_set("READ_CFG", ERR_FILE_MISSING, file->c_str(), nullptr);
        return 0;
    }
    if (path_access(file->c_str(), 4) != 0) {
        err_set("READ_CFG", ERR_FILE_UNREADABLE, file->c_str(), nullptr);
        return 0;
    }
    if (!section || !keys || !values) return 0;
    std::string sect = upper(section);
    for (int i = 0; i < count; ++i) {
        if (!keys[i] || !values[i]) continue;
        if (write_sys_ini_key(sect.c_str(), upper(keys[i]).c_str(), values[i], nullptr) != 1) {
            err_set("READ_CFG", ERR_WRITE, "mdl_sys.ini", nullptr);
            return 0;
        }
    }
    return count;
}

namespace {

std::string_view trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == s.npos) return {};
    // Both ends are inclusive, hence the + 1: for "  abc " the first is 2 and the last 4, giving a
    // length of 3.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool same_name(std::string_view a, std::string_view b) {
    // The form of std::equal with both end iterators also compares lengths, so "KEY" does not
    // match "KEYS".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

int ini_scan_value(const char* section, const char* key, char* buffer, const char* path) {
    if (!section || !*section || !key || !*key || !buffer || !path || !*path) return 0;
    std::string text;
    if (!plat::read_file(path, text)) return 0;
    bool inside = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Steps past the newline. For a last line without one this exceeds the text size and ends
        // the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view t = trimmed(line);
        if (!t.empty() && t.front() == '[') {
            // Only the first section with a matching name is searched; a second one of the same
            // name further down is not reached.
            if (inside) return 0; // the next section: the key is not there
            size_t close = t.find(']');
            // close - 1 is the length between the brackets: in "[K47]" the ']' is at 4, so 3
            // characters are taken. A header without ']' matches nothing.
            inside = close != t.npos && same_name(trimmed(t.substr(1, close - 1)), trimmed(section));
            continue;
        }
        size_t eq = line.find('=');
        if (!inside || eq == line.npos || !same_name(trimmed(line.substr(0, eq)), trimmed(key)))
            continue;
        // The value is copied untrimmed, unlike the names: "KEY = abc" yields " abc" with its
        // leading space. Any later '=' belongs to the value.
        std::string_view value = line.substr(eq + 1);
        size_t n = std::min(value.size(), value_size - 1);
        std::memcpy(buffer, value.data(), n);
        buffer[n] = '\0';
        return 1;
    }
    return 0;
}

void read_version_info(const char* section, const char* name, const char* folder,
                       version_info* info) {
    if (!info) return;
    *info = version_info{};
    std::snprintf(info->name, sizeof info->name, "%s", name ? name : "");

    std::string dir;
    if (folder) {
        dir = std::string(folder).substr(0, path_max_chars);
    } else {
        const char* keys[] = {"PROGRAM_PATH"};
        char* values[1] = {nullptr};
        read_sys_ini_section(section, keys, values, 1);
        if (values[0]) dir = values[0];
        std::free(values[0]);
    }
    std::vector<char> buffer(dir.begin(), dir.end());
    // Room for the slash path_add_slash may append and for the ending NUL.
    buffer.resize(dir.size() + 2, '\0');
    path_add_slash(buffer.data());
    const std::string file = std::string(buffer.data()) + "mdl_ver.ini";

    auto value = [&](const char* key) {
        // The same `section` that led to PROGRAM_PATH is looked up in mdl_ver.ini. The cut to 79
        // characters fits the 80-byte date field.
        auto v = plat::profile_value(file, section ? section : "", key);
        return v ? v->substr(0, 79) : std::string("NA");
    };
    // The fixed text takes 28 characters, so VERSION and BUILD share the remaining 51 of the 79
    // that fit; snprintf cuts off the rest.
    std::string version = " 5000.0.1.1 Version " + value("VERSION") + "  Build " + value("BUILD");
    std::snprintf(info->version, sizeof info->version, "%s", version.c_str());
    std::snprintf(info->date, sizeof info->date, "%s", value("DATE").c_str());
}
