// What the palette and combo bitmap suites share: a settings root whose
// palette folder holds the default palettes, an application window that
// counts the palette notifications it receives, a fresh slot table per
// test, and a white memory canvas to paint on.
#pragma once
#include "graphics/palette/default_palettes.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/palette/palette_state.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/palette.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>
#include <string>

namespace fwtest {

// Notifications received by the test window, by kind.
inline int& updated_count() {
    static int n = 0;
    return n;
}
inline int& rescale_count() {
    static int n = 0;
    return n;
}

inline intptr_t palette_test_window_proc(plat::hwnd w, unsigned msg, uintptr_t wp, intptr_t lp) {
    if (msg == MSG_PALETTE_UPDATED) ++updated_count();
    if (msg == MSG_PALETTE_RESCALE) ++rescale_count();
    return plat::def_window_proc(w, msg, wp, lp);
}

class PaletteFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        plat::emulate_display(0, 0);
        err_init(nullptr, 0, "Palettes", "fenwold");
        err_clear();
        destroy_palette(-1);
        palette_state() = palette_globals{};
        std::string problem;
        ASSERT_TRUE(write_default_palettes(user_folder(), true, &problem)) << problem;
        static bool registered = plat::register_window_class("PaletteTestWindow", palette_test_window_proc);
        (void)registered;
        window = plat::create_window("PaletteTestWindow", "Palettes", 0, 0, 0, 200, 100, 0, 0,
                                     nullptr, 0);
        ASSERT_NE(window, 0u);
        // The test settings ask for no reminder box on a display of few colours.
        write_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "NO", nullptr);
    }
    void TearDown() override {
        release_palette();
        destroy_palette(-1);
        palette_state() = palette_globals{};
        plat::destroy_window(window);
        plat::emulate_display(0, 0);
        err_clear();
    }
    // Runs the posted messages and returns the counts seen since the last call.
    std::pair<int, int> notifications() {
        plat::testing::pump(20);
        std::pair<int, int> seen{updated_count(), rescale_count()};
        updated_count() = rescale_count() = 0;
        return seen;
    }
    std::string user_folder() const { return settings.root() + "User"; }
    std::string top_message() const {
        const err_entry* e = err_depth() ? err_entry_at(0) : nullptr;
        return e && e->message ? e->message : "";
    }

    temp_settings_root settings;
    plat::hwnd window = 0;
};

// A white memory bitmap to paint on.
class canvas {
  public:
    canvas(int w, int h) {
        dc = plat::create_compatible_dc(nullptr);
        bitmap = plat::create_compatible_bitmap(dc, w, h);
        plat::select_object(dc, bitmap);
    }
    ~canvas() {
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
    }
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    plat::colorref at(int x, int y) const { return plat::get_pixel(dc, x, y); }
    plat::hdc dc;
    plat::hbitmap bitmap;
};

} // namespace fwtest
