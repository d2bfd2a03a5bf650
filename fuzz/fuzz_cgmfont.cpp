// Arbitrary bytes as cgmfont.prm: the font list is written, the face names
// stay within their fields, and every font maps to an index of the list.
#include "graphics/cgm/cgm_fonts.h"
#include "graphics/cgm/cgm_state.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once per process and reused for each input; the random name keeps parallel runs from
    // overwriting each other's cgmfont.prm. The handler answers message boxes at once, so none can
    // stall the run.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("fwfuzz-cgmfont-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(d);
        plat::set_message_box_handler([](const plat::message_box_request&) { return 1; });
        return d;
    }();
    {
        // The stream lives in its own block so that it is closed, and the bytes are on disk,
        // before cgm_set_fontlist looks for the file.
        std::ofstream out(dir / "cgmfont.prm", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    err_clear();
    FILE* sink = std::tmpfile();
    cgm_current().out = sink;
    for (int type : {1, 2}) {
        if (!cgm_set_fontlist(type, dir.c_str())) continue;
        for (const cgm_font_entry& e : cgm_font_table()) {
            if (std::strlen(e.face) >= sizeof e.face) std::abort();
            plat::logfont lf;
            std::snprintf(lf.face_name, sizeof lf.face_name, "%.*s", int(sizeof lf.face_name) - 1, e.face);
            lf.weight = e.bold ? 700 : 400;
            lf.italic = uint8_t(e.italic);
            int index = cgm_match_font(&cgm_current(), &lf);
            // Indexes count from 1, and one past the table's size is still accepted.
            if (index < 1 || index > int(cgm_font_table().size()) + 1) std::abort();
        }
    }
    // The state outlives this call, so its pointer is cleared before the file behind it is closed.
    cgm_current().out = nullptr;
    if (sink) std::fclose(sink);
    err_clear();
    return 0;
}
