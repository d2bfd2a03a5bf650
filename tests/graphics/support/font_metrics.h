// The metrics a device context gives for a font, as the metafile writer
// measures them.
#pragma once
#include "platform/gdi/gdi.h"

namespace fwtest {

inline plat::text_metrics font_metrics(plat::hdc dc, const plat::logfont& lf) {
    plat::hfont font = plat::create_font_indirect(&lf);
    plat::hgdiobj old = plat::select_object(dc, font);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    plat::select_object(dc, old);
    plat::delete_object(font);
    return tm;
}

} // namespace fwtest
