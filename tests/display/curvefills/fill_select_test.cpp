// The fill selection list, driven headless as a user would: the swatches
// the dialog paints into its owner-drawn list, the values each selection
// sends the parent, and how OK, Cancel and the close box end it. A picture
// of the open list is kept for a person.
#include "display/curvefills/fill_select.h"

#include "display/fills/default_patterns.h"

#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/base/errors.h"
#include "store/dialogs/dialogs.h"
#include "tests/display/support/plot_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace {
namespace t = plat::testing;

std::vector<std::pair<unsigned, intptr_t>> received;

intptr_t parent_proc(plat::hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == FILL_SELECT_CHOICE || m == FILL_SELECT_DONE) {
        received.emplace_back(m, lp);
        return 0;
    }
    return plat::def_window_proc(w, m, wp, lp);
}

fill_pattern solid(int32_t id, const char* name, int r, int g, int b) {
    fill_pattern p;
    p.id = id;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.type = fill_solid;
    p.red = r, p.green = g, p.blue = b;
    return p;
}

class FillSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        err_clear();
        received.clear();
        plat::register_window_class("FillSelectParent", parent_proc);
        parent = plat::create_window("FillSelectParent", "parent", plat::ws_overlapped, 0, 0, 200, 100, 0, 0,
                                     nullptr, 0);
        // Shown in set order; the list order says which id each position
        // stands for, 99 being none of them.
        set.patterns = {solid(3, "Sand", 240, 200, 80), solid(5, "Shale", 90, 140, 90),
                        solid(14, "Lime", 80, 120, 230), solid(9, "Coal", 20, 20, 20)};
        set.list_order = {5, 3, 14, 99};
    }
    void TearDown() override {
        if (dialog && plat::is_window(dialog)) plat::destroy_window(dialog);
        plat::destroy_window(parent);
        set_current_modeless_dialog(0);
        err_clear();
    }
    void open() {
        int kept = 42;
        t::on_next_dialog([](t::dialog_driver&) {}); // driven by the test
        dialog = fill_select_open(parent, &kept, &set);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(kept, 42) << "the kept value is left as it was";
        t::pump(50);
    }

    plat::hwnd parent = 0, dialog = 0;
    fill_set set;
};

TEST_F(FillSelect, EverySelectionSendsThePatternIdOrThePosition) {
    open();
    t::dialog_driver d(dialog);
    EXPECT_EQ(current_modeless_dialog(), dialog);
    ASSERT_EQ(d.count(FILL_SELECT_LIST), 4);
    EXPECT_EQ(d.item_text(FILL_SELECT_LIST, 2), "Lime");
    struct Case {
        int position;
        intptr_t value;
    } cases[] = {{2, 14}, {0, 5}, {1, 3}, {3, 3}};
    for (const Case& c : cases) {
        received.clear();
        d.select(FILL_SELECT_LIST, c.position);
        ASSERT_EQ(received.size(), 1u) << "position " << c.position;
        EXPECT_EQ(received[0].first, FILL_SELECT_CHOICE);
        EXPECT_EQ(received[0].second, c.value) << "position " << c.position;
    }
    EXPECT_TRUE(d.is_open()) << "a selection leaves the list open";
    EXPECT_EQ(fill_select_value(&set, -1), -1);
}

TEST_F(FillSelect, OkSendsTheChoiceThenTheEndAndCancelSendsNone) {
    struct Case {
        const char* what;
        int button;
        intptr_t value;
    } cases[] = {{"OK", plat::idc_ok, 14}, {"Cancel", plat::idc_cancel, -1}};
    for (const Case& c : cases) {
        open();
        t::dialog_driver d(dialog);
        d.select(FILL_SELECT_LIST, 2);
        received.clear();
        d.click(c.button);
        t::pump(20);
        ASSERT_EQ(received.size(), 2u) << c.what;
        EXPECT_EQ(received[0], std::make_pair(FILL_SELECT_CHOICE, c.value)) << c.what;
        EXPECT_EQ(received[1], std::make_pair(FILL_SELECT_DONE, intptr_t(0))) << c.what;
        EXPECT_FALSE(plat::is_window(dialog)) << c.what;
        EXPECT_EQ(current_modeless_dialog(), 0u) << c.what << ": no closed list stays the current dialog";
    }
    open();
    t::dialog_driver(dialog).close();
    t::pump(20);
    EXPECT_FALSE(plat::is_window(dialog)) << "the close box";
    EXPECT_EQ(current_modeless_dialog(), 0u);
}

TEST_F(FillSelect, EachItemIsItsPatternsSwatchWithItsName) {
    // The paint routine on a canvas: the list position's pattern over the
    // whole item, the name at its top left, in highlight colours when
    // selected.
    fwtest::canvas page(200, 40);
    plat::draw_item_struct item;
    item.dc = page.dc;
    item.item = {0, 0, 200, 40};
    for (auto [position, id] : {std::pair{2, 14}, {3, 3}}) {
        item.item_state = position == 2 ? unsigned(plat::ods_selected) : 0u;
        fill_select_paint_item(&item, &set, position);
        const fill_pattern* p = position == 3 ? &set.patterns.front() : fill_find(&set, id);
        EXPECT_EQ(page.at(190, 30), plat::rgb(p->red, p->green, p->blue)) << "position " << position;
    }
    EXPECT_FALSE(page.row(5, plat::get_sys_color(plat::color_highlight), 0, 60).empty())
        << "the selected item's name on the highlight colour";

    // The open list as a person sees it, the third item selected.
    open();
    t::dialog_driver d(dialog);
    d.select(FILL_SELECT_LIST, 2);
    t::pump(50);
    const std::string png = d.save_png("fill-select");
    plat::rect list, box;
    plat::get_window_rect(d.item(FILL_SELECT_LIST), &list);
    plat::get_window_rect(dialog, &box);
    plat::point corner{0, 0};
    plat::client_to_screen(dialog, &corner);
    const int x = list.right - corner.x - 12, y = list.top - corner.y + 6;
    EXPECT_EQ(t::png_pixel(png, x, y), plat::rgb(90, 140, 90)) << "the first item shows pattern 5's swatch";
    EXPECT_EQ(t::png_pixel(png, x, list.bottom - corner.y - 6), plat::rgb(255, 255, 255))
        << "below the last item the list is empty";
    d.click(plat::idc_cancel);

    // The default lithology patterns, for a person to look at.
    fill_set* defaults = default_fill_set();
    t::on_next_dialog([](t::dialog_driver&) {});
    dialog = fill_select_open(parent, nullptr, defaults);
    ASSERT_NE(dialog, 0u);
    t::pump(50);
    t::dialog_driver(dialog).select(FILL_SELECT_LIST, 1);
    t::pump(50);
    t::dialog_driver(dialog).save_png("fill-select-default-patterns");
    t::dialog_driver(dialog).click(plat::idc_cancel);
    fill_free(defaults);
}

} // namespace
