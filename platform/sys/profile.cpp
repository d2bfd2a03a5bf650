// The profile-string engine. A file is read whole into lines, looked up or
// edited in memory, and written back whole through an atomic replace.
#include "platform/sys/profile.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace plat {
namespace {

// Held from the load to the save in write_profile_string. The lookups do not take it; they rely on
// the file being replaced whole.
std::mutex write_lock; // one writer at a time, so no update is lost

// Lines are held without their line ends. One "\r\n" anywhere in the file sets crlf, and save then
// ends each line that way.
struct ini_text {
    std::vector<std::string> lines;
    bool crlf = false;
};

// The result is a view into s and lives no longer than the text behind it. Text made of blanks
// alone gives a view with no characters behind it, the case same_name guards against.
std::string_view trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == s.npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// An empty name (a "[]" section) may have no characters behind it at all,
// and strncasecmp takes none.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || ::strncasecmp(a.data(), b.data(), a.size()) == 0);
}

bool load(std::string_view file, ini_text& ini) {
    std::string content;
    if (!read_file(file, content)) return false;
    ini.crlf = content.find("\r\n") != std::string::npos;
    size_t start = 0;
    while (start < content.size()) {
        // A last line without '\n' still counts as a line, and a final '\n' adds no empty one:
        // "a\nb" and "a\nb\n" both load as two lines.
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ini.lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

// The section name of a header line, or none.
std::optional<std::string_view> header_name(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    // A header without its ']' is accepted, so "[Fonts" names Fonts. Text after the ']' is
    // ignored.
    size_t close = t.find(']');
    return trim(close == t.npos ? t : t.substr(0, close));
}

// The key name of an entry line, or none (comments, blank lines, lines
// without '=' or without a name before it).
std::optional<std::string_view> key_name(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == t.npos) return std::nullopt;
    std::string_view name = trim(t.substr(0, eq));
    if (name.empty()) return std::nullopt;
    return name;
}

// Expects a line that key_name accepted, so there is an '='. Quotes come off after the trim and
// the inside is not trimmed again: k = " a " keeps both inner blanks. The length test stops a lone
// quote from pairing with itself.
std::string entry_value(std::string_view line) {
    std::string_view v = trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Lines [first, last) of a section's body; first is npos when absent.
struct section_range {
    size_t header = std::string::npos;
    size_t first = std::string::npos;
    size_t last = std::string::npos;
};

// The first section of that name wins, and the next header of any name ends it. For the lines
// "[A]", "x=1", "[B]", looking for A gives header 0, first 1 and last 2. If the section is absent,
// all three stay npos.
section_range find_section(const ini_text& ini, std::string_view section) {
    section_range r;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        auto name = header_name(ini.lines[i]);
        if (!name) continue;
        if (r.header != std::string::npos) {
            r.last = i;
            return r;
        }
        if (same_name(*name, trim(section))) r.header = i, r.first = i + 1;
    }
    if (r.header != std::string::npos) r.last = ini.lines.size();
    return r;
}

// The first of several equal keys wins. For an absent section first equals last, so the loop does
// not run.
size_t find_key(const ini_text& ini, const section_range& r, std::string_view key) {
    for (size_t i = r.first; i < r.last; ++i) {
        auto name = key_name(ini.lines[i]);
        if (name && same_name(*name, trim(key))) return i;
    }
    return std::string::npos;
}

void add_unique(std::vector<std::string>& names, std::string_view name) {
    for (const auto& n : names)
        if (same_name(n, name)) return;
    names.emplace_back(name);
}

// Fills a buffer with a NUL-separated list ending in a second NUL.
size_t store_list(const std::vector<std::string>& names, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    std::string all;
    for (const auto& n : names) all.append(n).push_back('\0');
    // The names "ab" and "c" make 5 bytes with their NULs, so the list needs a buffer of 6 and the
    // result is 5.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        // With no names there is no NUL from a name, so the second one of the list's end is
        // written here.
        if (all.empty() && size > 1) buffer[1] = '\0';
        return all.size();
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The same 5 bytes in a buffer of 5: three are copied ("ab" and its NUL), two NULs follow, and
    // the result is 3. The last name may be cut in the middle.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

size_t store_value(std::string_view value, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    // One byte is kept for the NUL: "abcdef" in a buffer of 4 is stored as "abc" with the result
    // 3. A value of exactly size - 1 characters gives the same result as a cut one.
    size_t n = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n;
}

// A null string has no line break, so the removal forms of write_profile_string pass this check.
bool has_line_break(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

bool save(std::string_view file, const ini_text& ini) {
    const char* eol = ini.crlf ? "\r\n" : "\n";
    std::string out;
    for (const auto& line : ini.lines) out.append(line).append(eol);
    return replace_file(file, out);
}

} // namespace

// The file is read again on each call, so changes made by other processes are seen. A key with
// nothing after its '=' gives an empty string, not none.
std::optional<std::string> profile_value(std::string_view file, std::string_view section,
                                         std::string_view key) {
    ini_text ini;
    if (!load(file, ini)) return std::nullopt;
    section_range r = find_section(ini, section);
    if (r.header == std::string::npos) return std::nullopt;
    size_t at = find_key(ini, r, key);
    if (at == std::string::npos) return std::nullopt;
    return entry_value(ini.lines[at]);
}

std::vector<std::string> profile_keys(std::string_view file, std::string_view section) {
    std::vector<std::string> names;
    ini_text ini;
    if (!load(file, ini)) return names;
    section_range r = find_section(ini, section);
    if (r.header == std::string::npos) return names;
    for (size_t i = r.first; i < r.last; ++i)
        if (auto name = key_name(ini.lines[i])) add_unique(names, *name);
    return names;
}

std::vector<std::string> profile_sections(std::string_view file) {
    std::vector<std::string> names;
    ini_text ini;
    if (!load(file, ini)) return names;
    for (const auto& line : ini.lines)
        if (auto name = header_name(line)) add_unique(names, *name);
    return names;
}

size_t get_profile_string(const char* section, const char* key, const char* def, char* buffer,
                          size_t size, const char* file) {
    if (!file) file = "";
    if (!section) return store_list(profile_sections(file), buffer, size);
    if (!key) return store_list(profile_keys(file, section), buffer, size);
    // The default is used only when the key is not found; a key that is there with an empty value
    // stores an empty string.
    if (auto value = profile_value(file, section, key)) return store_value(*value, buffer, size);
    std::string_view d = def ? def : "";
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    return store_value(d, buffer, size);
}

int write_profile_string(const char* section, const char* key, const char* value,
                         const char* file) {
    if (!section || !file || !*file) return 0;
    // Each line is one entry or header, so a break inside a name or value would load back as extra
    // lines.
    if (has_line_break(section) || has_line_break(key) || has_line_break(value)) return 0;
    // Reading splits at the first '=', so a key "a=b" would come back as the key a.
    if (key && std::strchr(key, '=')) return 0;
    // Taken before the load: two threads that both loaded the old text would otherwise each save
    // it, and the later save would drop the other's change.
    std::lock_guard lock(write_lock);

    ini_text ini;
    // A missing file is an empty one; one that exists but cannot be read is
    // left alone rather than replaced by the new key alone.
    if (!load(file, ini) && path_exists(file)) return 0;
    section_range r = find_section(ini, section);
    if (!key || !value) { // removal
        // Removing what is not there counts as success and leaves the file unwritten.
        if (r.header == std::string::npos) return 1;
        if (!key) {
            // Takes the header and its whole body, including comments and blank lines up to the
            // next header.
            ini.lines.erase(ini.lines.begin() + r.header, ini.lines.begin() + r.last);
        } else {
            size_t at = find_key(ini, r, key);
            if (at == std::string::npos) return 1;
            ini.lines.erase(ini.lines.begin() + at);
        }
        return save(file, ini) ? 1 : 0;
    }

    std::string entry = std::string(trim(key)) + "=" + value;
    if (r.header == std::string::npos) {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!ini.lines.empty() && !trim(ini.lines.back()).empty()) ini.lines.emplace_back();
        ini.lines.push_back("[" + std::string(trim(section)) + "]");
        ini.lines.push_back(entry);
    } else if (size_t at = find_key(ini, r, key); at != std::string::npos) {
        // The whole line is replaced, so the key takes the caller's spelling and its old spacing
        // is lost.
        ini.lines[at] = entry;
    } else {
        // Steps back over the blank lines that end the section, so the new key joins the entries.
        // With "[A]", "x=1", "", "[B]", last is 3 and the key goes in at 2, right after x=1.
        size_t insert = r.last;
        while (insert > r.first && trim(ini.lines[insert - 1]).empty()) --insert;
        ini.lines.insert(ini.lines.begin() + insert, entry);
    }
    return save(file, ini) ? 1 : 0;
}

} // namespace plat
