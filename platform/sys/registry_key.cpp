#include "platform/sys/registry_key.h"

#include "platform/sys/profile.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace plat {
namespace {

// The form the registry store keeps a key path in: '\' between the parts,
// no empty parts, no separator at either end.
std::string key_form(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool same_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool reg_key_exists(hive h, std::string_view key) {
    const std::string wanted = key_form(key);
    for (const std::string& section : profile_sections(hive_file(h)))
        if (same_nocase(key_form(section), wanted)) return true;
    return false;
}

} // namespace plat
