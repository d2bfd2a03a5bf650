// Arbitrary text as symbol.spt: the reader keeps only what fits its table,
// and the line readers stay inside their buffers.
#include "graphics/plot/line_readers.h"
#include "graphics/plot/symbols.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> refused;
    auto table = parse_symbols(text, &refused);
    if (table.size() > size_t(symbol_table_size)) std::abort();
    for (const symbol_def& s : table)
        for (const symbol_line& line : s.lines)
            if (line[0] == sym_shape_spokes && line[5] <= 0) std::abort();
    FILE* f = std::tmpfile();
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::rewind(f);
    char small[9];
    while (read_line_tabs(small, sizeof small, f))
        if (std::string(small).size() >= sizeof small) std::abort();
    std::rewind(f);
    while (read_text_line(small, sizeof small, f))
        if (std::string(small).size() >= sizeof small) std::abort();
    std::fclose(f);
    return 0;
}
