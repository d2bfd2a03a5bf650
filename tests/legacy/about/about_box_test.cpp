// The about box run headless: its text, icon and drawn logo, and OK.
#include "legacy/about/about_box.h"

#include "platform/testing/ui_driver.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/dialogs/dialogs.h"
#include "tests/legacy/picture.h"

#include <gtest/gtest.h>
#include <set>

namespace {
namespace t = plat::testing;

TEST(AboutBox, ShowsItsLogoAndEndsWithOk) {
    t::start_ui();
    fenwold_resources_install();
    std::string picture;
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "About Fenwold");
        plat::invalidate_rect(d.handle(), nullptr, false);
        picture = fwtest::keep_picture(d, "legacy-about-box");
        d.click(plat::idc_ok);
    });
    EXPECT_EQ(modal_dialog(AboutDlgProc, "AboutBox", 0), plat::idc_ok);
    ASSERT_FALSE(picture.empty());
    // The logo's sand bed lies a few pixels into the logo's place.
    std::set<uint32_t> colours;
    for (int x = 20; x < 60; x += 4)
        for (int y = 20; y < 100; y += 4)
            colours.insert(t::png_pixel(picture, x, y));
    EXPECT_TRUE(colours.count(plat::rgb(240, 214, 140))) << "the logo was drawn";
}

TEST(AboutBox, TheLogoBitmapHasItsSize) {
    t::start_ui();
    plat::hbitmap logo = load_logo_bitmap();
    ASSERT_NE(logo, nullptr);
    plat::bitmap_info info;
    ASSERT_TRUE(plat::get_bitmap_info(logo, &info));
    EXPECT_EQ(info.width, logo_width);
    EXPECT_EQ(info.height, logo_height);
    plat::delete_object(logo);
    blit_logo(nullptr, nullptr, 0, 0, plat::srccopy); // nothing to draw, nothing done
}

} // namespace
