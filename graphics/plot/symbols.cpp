/*
 * Turns the text of symbol.spt into a table of small byte records and gives the drawing code its
 * lookups and quarter-turn arithmetic. read_sym settles the path from the settings, reads the
 * whole file, has parse_symbols build the table and shows the refused symbols together in one box.
 * The table that load_symbols fills is a single static vector, handed out read-only for drawing
 * and writable for loading. real_file_symbols stands apart: it goes through a file line by line
 * for the names, which the table does not keep.
 */
#include "graphics/plot/symbols.h"

#include "graphics/plot/line_readers.h"
#include "platform/sys/files.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr size_t header_line_size = 250;
constexpr size_t definition_line_size = 80;

// The number counts every line of the file, skipped ones too, so that a refusal names the line an
// editor shows.
struct source_line {
    int number;
    std::string text;
};

// The lines that carry something: trimmed, without comments and blanks.
std::vector<source_line> meaningful_lines(const std::string& text) {
    std::vector<source_line> out;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The cut comes before the trimming, so blanks at the start of a line use up part of the
        // limit.
        if (line.size() > header_line_size) line.resize(header_line_size);
        std::string t = line;
        str_trim_space(t.data());
        // The trimming works on the characters alone; without this the string would keep its old
        // length and a blank line would not test as empty.
        t.resize(std::strlen(t.c_str()));
        if (t.empty() || t[0] == '@') continue;
        out.push_back({number, t});
    }
    return out;
}

// Reads integers separated by commas; stops at the first that is not one.
std::vector<long> integers(const std::string& text, size_t at_most) {
    // "5, 7,x" gives 5 and 7, and "3 4" gives just 3, because a number not followed by a comma
    // ends the list.
    std::vector<long> out;
    const char* p = text.c_str();
    while (out.size() < at_most) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would spoil a good
        // number.
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        // A number too big for a long becomes 1000 or -1000, which fits_byte rejects like any
        // other value out of range.
        out.push_back(errno == ERANGE ? (v < 0 ? -1000 : 1000) : v);
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p != ',') break;
        ++p;
    }
    return out;
}

bool fits_byte(long v) {
    return v >= -128 && v <= 127;
}

std::string refusal(long id, int line, const char* why) {
    char text[160];
    std::snprintf(text, sizeof text, "Symbol %ld (line %d of symbol.spt) is not loaded: %s", id,
                  line, why);
    return text;
}

} // namespace

// Takes a header, then as many definition lines as it promises. A refused symbol is still read to
// its end, so that the next header is found in the right place. Parsing ends quietly at a header
// without two integers, at a symbol cut short or at a full table, and keeps the symbols finished
// before that. Refused symbols take no room in the table.
std::vector<symbol_def> parse_symbols(const std::string& text, std::vector<std::string>* refused) {
    std::vector<symbol_def> table;
    std::vector<source_line> lines = meaningful_lines(text);
    size_t at = 0;
    while (at < lines.size() && table.size() < size_t(symbol_table_size)) {
        const source_line& header = lines[at++];
        std::vector<long> head = integers(header.text, 2);
        if (head.size() < 2 || header.text.find(',') == std::string::npos) break;
        // A negative count is taken as 0, which gives a symbol without parts.
        long id = head[0], n = std::max(0L, head[1]);
        const char* why = fits_byte(id) ? nullptr : "its id does not fit in a signed byte";
        symbol_def def;
        // The 0 is only a filler: why is set in that case, and the symbol is dropped below.
        def.id = int8_t(fits_byte(id) ? id : 0);
        bool complete = true;
        for (long i = 0; i < n; ++i) {
            if (at >= lines.size()) {
                complete = false;
                break;
            }
            std::string body = lines[at].text.substr(0, definition_line_size);
            // At most 12 values are taken, the length of symbol_line, so the index k below stays
            // in range.
            std::vector<long> values = integers(body, 12);
            if (values.empty()) {
                complete = false;
                break;
            }
            ++at;
            // Values left out stay 0. A line "4,50,100" therefore has step 0 in byte 5 and is
            // refused as spokes without a step.
            symbol_line line{};
            for (size_t k = 0; k < values.size(); ++k) {
                // Only the first reason is kept, so a symbol gets one message however many values
                // are wrong.
                if (!fits_byte(values[k]) && !why) why = "a value does not fit in a signed byte";
                line[k] = int8_t(fits_byte(values[k]) ? values[k] : 0);
            }
            if (line[0] == sym_shape_spokes && line[5] <= 0 && !why)
                why = "its spokes have no step";
            def.lines.push_back(line);
        }
        // A symbol cut short is dropped without an entry in refused, and nothing after it is read.
        if (!complete) break;
        if (why) {
            if (refused) refused->push_back(refusal(id, header.number, why));
            continue;
        }
        table.push_back(std::move(def));
    }
    return table;
}

namespace {

std::string folder_with_separator(std::string folder) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // An empty folder stays empty, so the path becomes plain "symbol.spt" and not one at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The symbol file: GENERAL/SYMBOL_PATH, else the given folder, which is
// stored there unless it is empty.
bool symbol_file(const char* folder, std::string* path) {
    // Returns false only for a settings error; whether the file exists is left to read_sym. The
    // value read is released here on both ways out.
    const char* keys[1] = {"SYMBOL_PATH"};
    char* values[1] = {nullptr};
    read_sys_ini_section("GENERAL", keys, values, 1);
    if (err_code()) {
        std::free(values[0]);
        return false;
    }
    std::string given = folder_with_separator(folder ? folder : "");
    if (values[0] && *values[0]) {
        std::string stored = values[0];
        stored.resize(std::min(stored.size(), size_t(1023)));
        *path = folder_with_separator(stored) + "symbol.spt";
    } else {
        if (!given.empty()) {
            const char* v[1] = {given.c_str()};
            READ_CFG("GENERAL", keys, v, 1);
        }
        *path = given + "symbol.spt";
    }
    std::free(values[0]);
    return true;
}

void show_refusals(const std::vector<std::string>& refused) {
    // Besides sparing an empty box, this keeps pop_back below from running on an empty string.
    if (refused.empty()) return;
    std::string text;
    for (const std::string& r : refused) text += r + "\n";
    text.pop_back();
    plat::message_box(0, text.c_str(), "wellspot", plat::mb_ok | plat::mb_iconwarning);
}

std::vector<symbol_def>& module_table() {
    static std::vector<symbol_def> table;
    return table;
}

} // namespace

// Count and table are emptied before anything can fail, so a caller never sees old symbols after a
// -1. A file that yields no symbols still returns 0.
int read_sym(int* count, std::vector<symbol_def>* table, const char* folder) {
    if (count) *count = 0;
    if (!table) return -1;
    table->clear();
    std::string path;
    if (!symbol_file(folder, &path)) return -1;
    std::string text;
    if (!plat::path_exists(path)) {
        char box[1200];
        std::snprintf(box, sizeof box, "Unable to find %s (symbol.spt)...Exiting", path.c_str());
        plat::message_box(0, box, "wellspot:read_sym", plat::mb_ok | plat::mb_iconerror);
        return -1;
    }
    if (plat::access_path(path, plat::access_read) != 0) {
        plat::message_box(0, "Unable to Access symbol.spt\n...Exiting", "Well Spots:read_sym",
                          plat::mb_ok | plat::mb_iconerror);
        return -1;
    }
    if (!plat::read_file(path, text)) {
        plat::message_box(0, "Unable to open symbol.spt\n...Exiting", "Well Spots:read_sym",
                          plat::mb_ok | plat::mb_iconerror);
        return -1;
    }
    std::vector<std::string> refused;
    *table = parse_symbols(text, &refused);
    show_refusals(refused);
    if (count) *count = int(table->size());
    return 0;
}

// A line starting with a digit is taken as a header, and the lines it promises are skipped. On -1
// the names read so far stay in the vector, that of the incomplete symbol included.
int real_file_symbols(const char* path, std::vector<std::string>* names) {
    if (!names) return 0;
    names->clear();
    FILE* file = path ? plat::open_stream(path, "rb") : nullptr;
    if (!file) return 0;
    char line[1024];
    // The size is tested first, so no further line is read once the list is full.
    while (names->size() < size_t(symbol_table_size) && read_text_line(line, sizeof line, file)) {
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        std::string text = line;
        text.erase(text.find_last_not_of("\r\n") + 1);
        std::vector<std::string> fields;
        std::stringstream split(text);
        for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
        // The name is the third field, up to the next comma; "5,2,Oil well" gives "Oil well". A
        // missing name is stored as an empty string, so that each header found has its entry.
        names->push_back(fields.size() > 2 ? fields[2] : "");
        long skip = fields.size() > 1 ? std::strtol(fields[1].c_str(), nullptr, 10) : 0;
        for (long i = 0; i < skip; ++i) {
            if (!read_text_line(line, sizeof line, file)) {
                err_set("real_file_symbols()", ERR_SETTING, "Error encountered in SYMBOL.SPT",
                        nullptr);
                std::fclose(file);
                return -1;
            }
        }
    }
    std::fclose(file);
    return int(names->size());
}

const std::vector<symbol_def>& symbol_table() {
    return module_table();
}

std::vector<symbol_def>& symbol_table_for_loading() {
    return module_table();
}

// With duplicate ids the first one wins. The pointer leads into the table and is good only until
// the table is changed or cleared.
const symbol_def* find_symbol(const std::vector<symbol_def>& table, int id) {
    for (const symbol_def& s : table)
        if (s.id == id) return &s;
    return nullptr;
}

// Adding 8 before the second remainder keeps the index valid for negative turns: i = 0 and q = -1
// give -2, then 6. The arrays must not overlap, since in is still read while out is written.
void sym_rotate_flags(const int8_t in[8], int8_t out[8], int q) {
    for (int i = 0; i < 8; ++i) out[((i + 2 * q) % 8 + 8) % 8] = in[i];
}

// Direction 3 with one turn gives 0. A negative sum gives a negative result or 0, and the callers
// treat a negative one as no direction.
int sym_direction(int direction, int q) {
    return (direction + q) % 4;
}
