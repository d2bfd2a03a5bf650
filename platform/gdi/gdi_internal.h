// What the drawing layer's own files share and nothing above the layer sees:
// painting on whatever a context draws on, the image of a memory context,
// the logical palette selected into a context, and the emulated display's
// capabilities.
#pragma once
#include "platform/gdi/gdi.h"

#include <QImage>
#include <QPainter>
#include <functional>

namespace plat {
struct palette_object;

namespace detail {

// Runs f with a painter over what the context draws on (false without one).
bool paint_on(hdc dc, const std::function<void(QPainter&)>& f);
// The bitmap a memory context holds, or none.
QImage* memory_surface(hdc dc);
// The palette selected into a context (none: the default palette).
palette_object*& dc_palette(hdc dc);
// What the emulated display answers for one capability; false when the
// display is not emulated or the capability is not one it sets.
bool display_cap(int index, int* value);

} // namespace detail
} // namespace plat
