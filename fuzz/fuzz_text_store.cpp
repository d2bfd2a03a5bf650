// Arbitrary bytes as the ASCII file of the import dialog: loaded, cut into
// lines, and read by the column reader the pages and the reformat use.
// Every stored line keeps the store's promises (printable bytes, whole UTF-8
// characters and the vertical tabs and form feeds inside words only, no
// leading blank), and every field located lies inside its line.
#include "fuzz/fuzz_env.h"
#include "fuzz/memory_file.h"
#include "import/dialog/text_store.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Printable bytes and whole UTF-8 characters of two to four bytes only; a
// vertical tab or form feed only between two other characters of a word.
void check_text(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool inside = i > 0 && i + 1 < text.size() && text[i - 1] != ' ' && text[i + 1] != ' ';
            if ((c < 0x14 && !((c == 0x0B || c == 0x0C) && inside)) || c == 0x7F) std::abort();
            ++i;
            continue;
        }
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size()) std::abort();
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) std::abort();
        i += length;
    }
}

void check_line(std::string_view line) {
    check_text(line);
    if (!line.empty() && line.front() == ' ') std::abort();
}

// A field is a number exactly when the general reader takes all of it (blanks
// aside) and gives a finite float, and then with the general reader's value.
void check_number(std::string_view field) {
    double value = 0, general = 0;
    const bool number = field_number(field, value);
    const size_t taken = scan_double(field, general);
    const bool whole = taken > 0 && std::isfinite(float(general)) &&
                       field.find_first_not_of(' ', taken) == std::string_view::npos;
    if (number != whole || (number && std::memcmp(&value, &general, sizeof value) != 0))
        std::abort();
}

void check_fields(const text_store& store, uint32_t i) {
    std::string_view line = store.line(i);
    int32_t fields = 0;
    const char delimiter = store.line_delimiter(i, fields);
    if (fields < 1) std::abort();
    // The fields of a line with very many of them are spot-checked.
    for (int32_t n = 0; n < std::min(fields, 64); ++n) {
        size_t start = 0, end = 0;
        if (!store.locate_field(i, delimiter, n, start, end)) continue;
        if (start > end || end > line.size()) std::abort();
        check_number(line.substr(start, end - start));
    }
}

// Reads field n over the lines [first, last] as numbers and as labels.
void read_column(const text_store& store, int32_t first, int32_t n, int32_t last, char delimiter) {
    const dt_descriptor desc = dt_column(first, n, last);
    long count = 0;
    int nan_flag = 0;
    std::vector<float> values = store.return_value_col(count, desc, delimiter, nan_flag);
    if (!nan_flag && count != long(values.size())) std::abort();
    long labels = 0;
    std::vector<std::string> texts = store.return_label_col(labels, desc, delimiter);
    for (const std::string& t : texts) {
        if (t.size() > text_field_limit) std::abort();
        check_text(t);
    }
    int32_t bad = 0;
    store.check_column(n, bad, first, last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fwfuzz::home();
    fwfuzz::memory_file file("well.txt", data, size);
    plat::scoped_file_layer use(file);
    err_clear();
    text_store store;
    store.set_file_path("well.txt");
    if (!store.PreloadAscii()) return 0;
    store.TranslateAscii();
    const uint32_t lines = store.line_count();
    for (uint32_t i = 0; i < std::min(lines, 200u); ++i) {
        check_line(store.line(i));
        check_fields(store, i);
    }
    if (lines > 0) {
        int32_t fields = 0;
        const char delimiter = store.line_delimiter(0, fields);
        const int32_t last = int32_t(std::min(lines, 400u)) - 1;
        for (int32_t n : {0, 1, fields - 1, fields})
            read_column(store, 0, std::max(n, 0), last, delimiter);
        read_column(store, dt_file_edge, 0, dt_file_edge, ',');
        // An identifier taken from the file is found again.
        std::string_view first = store.line(lines / 2);
        std::string ident(first.substr(0, std::min<size_t>(first.size(), 8)));
        int32_t at = 0, start = 0, end = 0;
        if (!ident.empty() && !store.find_identifier(ident, at, start, end)) std::abort();
    }
    err_clear();
    return 0;
}
