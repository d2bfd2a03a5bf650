// Template expansion, the counter places of file names and the overwrite
// questions.
//
// File names count characters, not bytes: a value's text is UTF-8 where it
// is valid, and a byte that is not part of a valid UTF-8 character counts as
// a character of its own. The piece lengths, the last characters of an L
// piece, the dot after the eighth character and the cut at the length limit
// all count the same characters, so no character is ever split. A value is
// taken in its composed form (plat::text_composed), so that a letter typed
// as a base letter and its combining marks is the one character it is when
// typed composed, and gives the same file name: a letter for each letter,
// also for the letters that normalisation form C leaves apart from their
// marks (U+0958, U+09DC, U+FB2A). The counter places and everything the
// folder search compares are ASCII, so matching stays byte for byte.
#include "workarea/dictionary/dd_templates.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/characters.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view counter_alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

enum class target { filename, wellid };
enum class flag { none, x, l };

struct pair {
    std::string code;
    int length = 0;
    flag kind = flag::none;
};

// Parts between runs of '_', taken two at a time. A last code without a
// length text has length 0.
std::vector<pair> parse_template(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('_', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<pair> pairs;
    for (size_t i = 0; i < parts.size(); i += 2) {
        pair p;
        p.code = std::string(parts[i]);
        if (i + 1 < parts.size()) {
            std::string length(parts[i + 1]);
            long n = std::strtol(length.c_str(), nullptr, 10);
            p.length = static_cast<int>(std::clamp<long>(n, 0, dd_template_limit));
            char second = length.size() > 1 ? length[1] : '\0';
            if (second == 'X' || second == 'x')
                p.kind = flag::x;
            else if (second == 'L' || second == 'l')
                p.kind = flag::l;
        }
        pairs.push_back(std::move(p));
    }
    return pairs;
}

std::string_view text_of(const char* field, size_t width) {
    return {field, strnlen(field, width)};
}

// ASCII only, whatever the locale: a byte above 0x7F may be part of a
// character.
bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && ascii_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// The value of the first attribute with the code, among the entries the
// dictionary and the list both hold.
std::optional<std::string_view> value_of(const data_dict& dict, const ddinfo_entry* list, int count,
                                         std::string_view code) {
    int n = std::min(dict.header.field_count, count);
    for (int i = 0; i < n && list; ++i)
        if (text_of(list[i].code, sizeof list[i].code) == code)
            return text_of(list[i].value, sizeof list[i].value);
    return std::nullopt;
}

char x_character(std::string_view value) {
    std::string text(trim_right(value));
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (n >= 1 && n <= 9) return static_cast<char>('0' + n);
    if (n == 10) return '0';
    if (n >= 11 && n <= 16) return static_cast<char>('A' + (n - 11));
    return '*';
}

// Letters and ASCII digits stay (letters in lower case), every other
// character becomes one '-': digits outside ASCII, marks, punctuation,
// symbols, spaces and bytes outside valid UTF-8.
std::string normalised(std::string_view piece) {
    std::string out;
    for (size_t at = 0; at < piece.size();) {
        utf8_character c = utf8_character_at(piece, at);
        if (!c.code || *c.code < 0x80) {
            char byte = piece[at];
            out += c.code && ascii_alnum(byte) ? ascii_lower(byte) : '-';
        } else if (char32_t lower = plat::letter_lower(*c.code)) {
            utf8_append(out, lower);
        } else {
            out += '-';
        }
        at += c.size;
    }
    return out;
}

char type_letter(int32_t kind, char code) {
    switch (kind) {
    case 1:
        return 'g';
    case 0:
        return 'x';
    case 5:
        return 's';
    default:
        return code;
    }
}

// The piece of a field value, `length` characters long.
// The first `length` characters of a value, or its last ones (all of it
// when it has fewer), and how many characters they are.
struct taken_characters {
    std::string_view text;
    size_t count = 0;
};
taken_characters take_characters(std::string_view value, size_t length, bool last) {
    const std::vector<size_t> starts = utf8_character_starts(value);
    const size_t count = starts.size() - 1;
    const size_t taken = std::min(length, count);
    return {last ? value.substr(starts[count - taken]) : value.substr(0, starts[taken]), taken};
}

// The composed form of a value: each run of valid UTF-8 characters outside
// ASCII composed, every other byte as it stands.
std::string composed(std::string_view value) {
    std::string out;
    size_t run = 0; // where the run of valid characters being passed began
    bool wide = false;
    auto flush = [&](size_t to) {
        const std::string_view text = value.substr(run, to - run);
        out += wide ? plat::text_composed(text) : std::string(text);
        wide = false;
    };
    for (size_t at = 0; at < value.size();) {
        const utf8_character c = utf8_character_at(value, at);
        if (!c.code) {
            flush(at);
            out += value[at];
            run = at + 1;
        }
        wide = wide || (c.code && *c.code >= 0x80);
        at += c.size;
    }
    flush(value.size());
    return out;
}

std::string file_piece(const pair& p, std::string_view raw) {
    const std::string whole = composed(trim_right(raw));
    std::string_view value = whole;
    size_t length = static_cast<size_t>(p.length);
    if (p.kind == flag::x) return normalised(std::string(1, x_character(value)));
    const bool last = p.kind == flag::l;
    const taken_characters taken = take_characters(value, length, last);
    std::string padding(length - taken.count, '-');
    return last ? padding + normalised(taken.text) : normalised(taken.text) + padding;
}

std::string wellid_piece(const pair& p, std::string_view value, bool north_sea_first) {
    size_t length = static_cast<size_t>(p.length);
    switch (p.kind) {
    case flag::x:
        return std::string(1, x_character(value));
    case flag::l:
        return std::string(take_characters(value, length, true).text);
    default:
        if (north_sea_first && value.substr(0, 2) == "00")
            return std::string(take_characters(value.substr(2), 2, false).text);
        return std::string(take_characters(value, length, false).text);
    }
}

std::string build(const data_dict& dict, const ddinfo_entry* list, int count,
                  std::string_view templ, target to) {
    bool north_sea = to == target::wellid &&
                     text_of(dict.header.title, sizeof dict.header.title).find("NORTH SEA") !=
                         std::string_view::npos;
    std::string out;
    bool first = true;
    for (const pair& p : parse_template(templ)) {
        std::string piece;
        if (p.code.size() == 1) {
            char c = p.code[0];
            if (to == target::filename && (c == 'T' || c == 't'))
                piece = std::string(1, type_letter(dict.header.kind, c));
            else if (to == target::filename && (c == 'V' || c == 'v'))
                piece = std::string(static_cast<size_t>(p.length), '?');
            else
                piece = std::string(1, c);
        } else if (auto value = value_of(dict, list, count, p.code)) {
            piece = to == target::filename ? file_piece(p, *value)
                                           : wellid_piece(p, *value, north_sea && first);
        } else {
            piece = std::string(static_cast<size_t>(p.length), '-');
        }
        out += piece;
        first = false;
        if (out.size() >= static_cast<size_t>(dd_template_limit)) {
            out = utf8_whole_characters(out, dd_template_limit);
            break;
        }
    }
    return out;
}

// Eight characters, '.', the rest: a shorter name gets a trailing '.'.
std::string place_dot(std::string name) {
    if (utf8_character_count(name) < 9) return name + '.';
    name.insert(utf8_first_characters(name, 8).size(), 1, '.');
    return name;
}

bool matches(std::string_view pattern, std::string_view name) {
    if (pattern.size() != name.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '?') continue;
        if (ascii_lower(pattern[i]) != ascii_lower(name[i])) return false;
    }
    return true;
}

// The greatest name in the folder that the pattern matches, '?' standing for
// any one byte (a counter place is one ASCII character) and ASCII letters
// compared without regard to case; other bytes must be equal.
std::optional<std::string> greatest_match(const std::string& folder, std::string_view pattern) {
    std::error_code ec;
    std::string where = folder.empty() ? "." : plat::resolve_path(folder);
    std::optional<std::string> best;
    for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (matches(pattern, name) && (!best || name > *best)) best = name;
    }
    return best;
}

void count_up(std::string& name, size_t from, size_t to) {
    for (size_t i = to; i-- > from;) {
        if (name[i] == '.') continue;
        size_t at = counter_alphabet.find(name[i]);
        if (at == std::string_view::npos) { // not a counter character: it starts again
            name[i] = '0';
            return;
        }
        if (at + 1 < counter_alphabet.size()) {
            name[i] = counter_alphabet[at + 1];
            return;
        }
        name[i] = '0'; // 'z' carries to the place before
    }
}

void number_name(std::string& name, const std::string& folder) {
    size_t from = name.find('?');
    if (from == std::string::npos) return;
    size_t to = from;
    while (to < name.size() && (name[to] == '?' || name[to] == '.'))
        ++to;
    std::optional<std::string> found = greatest_match(folder, name);
    if (!found) {
        std::replace(name.begin() + static_cast<long>(from), name.begin() + static_cast<long>(to),
                     '?', '0');
        return;
    }
    std::string taken = *found;
    std::transform(taken.begin(), taken.end(), taken.begin(), ascii_lower);
    name = taken;
    count_up(name, from, to);
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || plat::is_separator(folder.back())) return folder + name;
    return folder + '/' + name;
}

// Whether the name may be used: asks before an existing file is replaced.
bool may_use(const std::string& folder, const std::string& name) {
    std::string path = join(folder, name);
    if (!plat::path_exists(path)) return true;
    char text[dd_filename_size + 128];
    if (plat::access_path(path, plat::access_write) != 0) {
        std::snprintf(
            text, sizeof text,
            "Newly generated filename  %s  CANNOT overwrite old file.\n\nNo Write Permission",
            name.c_str());
        plat::message_box(0, text, "File Overwrite", plat::mb_ok | plat::mb_taskmodal);
        return false;
    }
    std::snprintf(text, sizeof text, "Newly generated filename  %s  will overwrite old file.",
                  name.c_str());
    return plat::message_box(0, text, "File Overwrite", plat::mb_okcancel | plat::mb_taskmodal) !=
           plat::id_cancel;
}

} // namespace

void dd_gen_filename(const data_dict* dict, const ddinfo_entry* list, int count, char* out,
                     const char* folder) {
    if (!out) return;
    out[0] = '\0';
    if (!dict || dict->header.filename_template[0] == '\0') {
        err_set("dd_gen_filename", dd_err_empty_template, nullptr, nullptr);
        return;
    }
    std::string_view templ = text_of(dict->header.filename_template, dd_template_size);
    std::string name = place_dot(build(*dict, list, count, templ, target::filename));
    std::string where = folder ? folder : "";
    number_name(name, where);
    if (!may_use(where, name)) return;
    std::string_view fits = utf8_whole_characters(name, dd_filename_size - 1);
    std::copy(fits.begin(), fits.end(), out);
    out[fits.size()] = '\0';
}

void dd_gen_wellid(const data_dict* dict, const ddinfo_entry* list, int count, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (!dict || dict->header.wellid_template[0] == '\0') {
        err_set("dd_gen_wellid", dd_err_empty_template, nullptr, nullptr);
        return;
    }
    std::string_view templ = text_of(dict->header.wellid_template, dd_template_size);
    std::string id = build(*dict, list, count, templ, target::wellid);
    std::string_view fits = utf8_whole_characters(id, dd_wellid_size - 1);
    std::copy(fits.begin(), fits.end(), out);
    out[fits.size()] = '\0';
}
