/*
 * Paints a window's whole client area with one brush, through a device context that it gives back
 * before returning.
 */
#include "graphics/plot/clear_window.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

void clear_window(plat::hwnd window) {
    plat::rect area;
    if (!window || !plat::get_client_rect(window, &area)) return;
    plat::hdc dc = plat::get_dc(window);
    if (!dc) return;
    plat::fill_rect(dc, &area, plat::get_sys_color_brush(plat::color_window));
    plat::release_dc(window, dc);
}
