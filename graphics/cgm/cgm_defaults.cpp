/*
 * Builds the text of two settings files and puts each into a folder that does not hold it yet. The
 * font list is generated from a table of faces, while the symbols are one fixed text. Both writers
 * hand their text to one helper, which decides whether to write and reports a failure.
 */
#include "graphics/cgm/cgm_defaults.h"

#include "platform/sys/files.h"

#include <iterator>
#include <string_view>

namespace {

// Each face in its four forms, plain, bold, italic and both, under the
// metafile's standard names of its family.
struct face_family {
    const char* face;
    // The position is the form: 0 plain, 1 bold, 2 italic, 3 both. The font list derives its two
    // flags from it, so the order must stay.
    const char* names[4];
};

const face_family families[] = {
    {"Arial", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"Times New Roman", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"Courier New", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
    {"DejaVu Sans", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"DejaVu Serif", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"DejaVu Sans Mono", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
    {"Liberation Sans", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"Liberation Serif", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"Liberation Mono", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
};

} // namespace

std::string cgm_default_font_list() {
    std::string text;
    for (const char* section : {"SDI_MONTAGE", "ZEH_GRAPHICS"}) {
        text += std::string("[") + section + "]\n";
        // Counted from the table, so a new row keeps it right: nine faces in four forms give 36.
        text += "NUM_FONTS=" + std::to_string(4 * std::size(families)) + "\n";
        text += "AUTO_FONT=Helvetica\n";
        // Numbering restarts at FONT_1 in each section.
        int key = 0;
        // The last two fields are the bold and italic flags: form 3 of the second row gives
        // FONT_8=Times New Roman,Times-BoldItalic,1,1.
        for (const face_family& f : families)
            for (int form = 0; form < 4; ++form)
                text += "FONT_" + std::to_string(++key) + "=" + f.face + "," + f.names[form] + "," +
                        std::to_string(form % 2) + "," + std::to_string(form / 2) + "\n";
        text += "\n";
    }
    return text;
}

// Symbol header "id,lines,name", then one line per part: shape (0 circle,
// 1 diamond, 2 square, 3 triangle, 4 spokes, 5 pointer), size percentage
// and the shape's parameters.
const char cgm_default_symbols[] = R"(@ Plot symbols: id,lines,name, then the lines of the parts
1,1,Dot
0,100,1,1,1,1,1,1,1,1
2,1,Circle
0,100,0,0,0,0,0,0,0,0
3,1,Square
2,100,0,0,0,0,0,0,0,0
4,1,Filled square
2,100,1,1,1,1,1,1,1,1
5,1,Diamond
1,100,0,0,0,0,0,0,0,0
6,1,Filled diamond
1,100,1,1,1,1,1,1,1,1
7,1,Triangle
3,100,1,0,0
8,1,Filled triangle
3,100,1,1,1
9,1,Plus
4,0,100,0,6,2
10,1,Cross
4,0,100,1,7,2
11,1,Star
4,0,100,0,7,1
12,1,Half circle
0,100,1,1,1,1,0,0,0,0
13,2,Circle with plus
0,100,0,0,0,0,0,0,0,0
4,0,100,0,6,2
14,2,Circle with cross
0,100,0,0,0,0,0,0,0,0
4,0,100,1,7,2
15,2,Circle with rays
0,60,1,1,1,1,1,1,1,1
4,60,100,0,7,1
16,2,Dot with pointer
0,60,1,1,1,1,1,1,1,1
5,40,0
)";

namespace {

bool write_unless_there(const std::string& folder, const char* name, std::string_view text,
                        std::string* problem) {
    std::string path = folder;
    // An empty folder leaves the bare file name, a relative path.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    // An existing file counts as success, whatever it contains.
    if (plat::path_exists(path)) return true;
    // The folder has to exist before the file can go in; if making it fails, no write is tried.
    if (!plat::make_folders(folder) || !plat::replace_file(path, text)) {
        // The caller may pass null; on success the string is left untouched.
        if (problem) *problem = "Cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool write_default_cgm_fonts(const std::string& folder, std::string* problem) {
    return write_unless_there(folder, "cgmfont.prm", cgm_default_font_list(), problem);
}

bool write_default_symbols(const std::string& folder, std::string* problem) {
    // The array becomes a view that ends at its first null character, so the symbol text must not
    // contain one.
    return write_unless_there(folder, "symbol.spt", cgm_default_symbols, problem);
}
