#include "graphics/cgm/cgm_defaults.h"

#include "platform/sys/files.h"

#include <string_view>

const char cgm_default_font_list[] = R"([SDI_MONTAGE]
NUM_FONTS=36
AUTO_FONT=Helvetica
FONT_1=Arial,Helvetica,0,0
FONT_2=Arial,Helvetica-Bold,1,0
FONT_3=Arial,Helvetica-Oblique,0,1
FONT_4=Arial,Helvetica-BoldOblique,1,1
FONT_5=Times New Roman,Times-Roman,0,0
FONT_6=Times New Roman,Times-Bold,1,0
FONT_7=Times New Roman,Times-Italic,0,1
FONT_8=Times New Roman,Times-BoldItalic,1,1
FONT_9=Courier New,Courier,0,0
FONT_10=Courier New,Courier-Bold,1,0
FONT_11=Courier New,Courier-Oblique,0,1
FONT_12=Courier New,Courier-BoldOblique,1,1
FONT_13=DejaVu Sans,Helvetica,0,0
FONT_14=DejaVu Sans,Helvetica-Bold,1,0
FONT_15=DejaVu Sans,Helvetica-Oblique,0,1
FONT_16=DejaVu Sans,Helvetica-BoldOblique,1,1
FONT_17=DejaVu Serif,Times-Roman,0,0
FONT_18=DejaVu Serif,Times-Bold,1,0
FONT_19=DejaVu Serif,Times-Italic,0,1
FONT_20=DejaVu Serif,Times-BoldItalic,1,1
FONT_21=DejaVu Sans Mono,Courier,0,0
FONT_22=DejaVu Sans Mono,Courier-Bold,1,0
FONT_23=DejaVu Sans Mono,Courier-Oblique,0,1
FONT_24=DejaVu Sans Mono,Courier-BoldOblique,1,1
FONT_25=Liberation Sans,Helvetica,0,0
FONT_26=Liberation Sans,Helvetica-Bold,1,0
FONT_27=Liberation Sans,Helvetica-Oblique,0,1
FONT_28=Liberation Sans,Helvetica-BoldOblique,1,1
FONT_29=Liberation Serif,Times-Roman,0,0
FONT_30=Liberation Serif,Times-Bold,1,0
FONT_31=Liberation Serif,Times-Italic,0,1
FONT_32=Liberation Serif,Times-BoldItalic,1,1
FONT_33=Liberation Mono,Courier,0,0
FONT_34=Liberation Mono,Courier-Bold,1,0
FONT_35=Liberation Mono,Courier-Oblique,0,1
FONT_36=Liberation Mono,Courier-BoldOblique,1,1

[ZEH_GRAPHICS]
NUM_FONTS=36
AUTO_FONT=Helvetica
FONT_1=Arial,Helvetica,0,0
FONT_2=Arial,Helvetica-Bold,1,0
FONT_3=Arial,Helvetica-Oblique,0,1
FONT_4=Arial,Helvetica-BoldOblique,1,1
FONT_5=Times New Roman,Times-Roman,0,0
FONT_6=Times New Roman,Times-Bold,1,0
FONT_7=Times New Roman,Times-Italic,0,1
FONT_8=Times New Roman,Times-BoldItalic,1,1
FONT_9=Courier New,Courier,0,0
FONT_10=Courier New,Courier-Bold,1,0
FONT_11=Courier New,Courier-Oblique,0,1
FONT_12=Courier New,Courier-BoldOblique,1,1
FONT_13=DejaVu Sans,Helvetica,0,0
FONT_14=DejaVu Sans,Helvetica-Bold,1,0
FONT_15=DejaVu Sans,Helvetica-Oblique,0,1
FONT_16=DejaVu Sans,Helvetica-BoldOblique,1,1
FONT_17=DejaVu Serif,Times-Roman,0,0
FONT_18=DejaVu Serif,Times-Bold,1,0
FONT_19=DejaVu Serif,Times-Italic,0,1
FONT_20=DejaVu Serif,Times-BoldItalic,1,1
FONT_21=DejaVu Sans Mono,Courier,0,0
FONT_22=DejaVu Sans Mono,Courier-Bold,1,0
FONT_23=DejaVu Sans Mono,Courier-Oblique,0,1
FONT_24=DejaVu Sans Mono,Courier-BoldOblique,1,1
FONT_25=Liberation Sans,Helvetica,0,0
FONT_26=Liberation Sans,Helvetica-Bold,1,0
FONT_27=Liberation Sans,Helvetica-Oblique,0,1
FONT_28=Liberation Sans,Helvetica-BoldOblique,1,1
FONT_29=Liberation Serif,Times-Roman,0,0
FONT_30=Liberation Serif,Times-Bold,1,0
FONT_31=Liberation Serif,Times-Italic,0,1
FONT_32=Liberation Serif,Times-BoldItalic,1,1
FONT_33=Liberation Mono,Courier,0,0
FONT_34=Liberation Mono,Courier-Bold,1,0
FONT_35=Liberation Mono,Courier-Oblique,0,1
FONT_36=Liberation Mono,Courier-BoldOblique,1,1
)";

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
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    if (plat::path_exists(path)) return true;
    if (!plat::make_folders(folder) || !plat::replace_file(path, text)) {
        if (problem) *problem = "Cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool write_default_cgm_fonts(const std::string& folder, std::string* problem) {
    return write_unless_there(folder, "cgmfont.prm", cgm_default_font_list, problem);
}

bool write_default_symbols(const std::string& folder, std::string* problem) {
    return write_unless_there(folder, "symbol.spt", cgm_default_symbols, problem);
}
