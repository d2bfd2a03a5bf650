// The metafile font list a new settings root is seeded with (cgmfont.prm),
// for plots that tests write: their metafiles name the faces the screen
// shows instead of the list a missing file falls back to.
#pragma once
#include "graphics/cgm/cgm_defaults.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/support/scratch.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace fwtest {

// The folder, holding the seeded font list, to hand to cgm_open.
inline std::string seeded_font_folder(const scratch_dir& dir) {
    std::string problem;
    if (!write_default_cgm_fonts(dir.path().string(), &problem))
        throw std::runtime_error("cannot seed the metafile font list: " + problem);
    return dir.path().string();
}

// The names of a metafile's FONT LIST, none when it has none.
inline std::vector<std::string> cgm_font_names(const std::string& bytes) {
    std::vector<std::string> names;
    for (const cgm_element& e : cgm_split(bytes)) {
        if (e.cls != 1 || e.id != 13) continue;
        for (size_t at = 0; at < e.params.size();) {
            const size_t n = uint8_t(e.params[at]);
            names.push_back(e.params.substr(at + 1, n));
            at += 1 + n;
        }
    }
    return names;
}

// True when the metafile names the seeded list's fonts, not the fallback
// "COURIER", "HELVETICA".
inline bool has_seeded_font_list(const std::string& path) {
    const std::vector<std::string> names = cgm_font_names(read_bytes(path));
    return names.size() > 2 && names[0] == "Helvetica";
}

} // namespace fwtest
