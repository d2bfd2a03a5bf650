// Tabs in list-box lines: the text after a tab starts at the list's next tab
// stop, whether the list was given stops or keeps the default ones.
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {
using namespace plat;
using namespace plat::ctl;
namespace t = plat::testing;

constexpr uint32_t plain_list = ws_child | ws_visible | ws_border | lbs_notify;

enum { id_plain = 200, id_first_case = 201 };

struct tab_case {
    const char* what;
    std::vector<int> stops; // dialog units; none: the default stops
    const char* line;
    int expected; // dialog units from the start of the text to "1500"
};

const tab_case cases[] = {
    {"default stops", {}, "\t1500", 32},
    {"default stops, two tabs", {}, "\t\t1500", 64},
    {"one stop repeats", {30}, "\t\t1500", 60},
    {"several stops", {20, 50}, "\t\t1500", 50},
};
constexpr int case_count = int(sizeof cases / sizeof cases[0]);

// The plain line above the cases, and a summary line as a person reads it.
constexpr control_template tab_controls[] = {
    defpushbutton(idc_ok, "OK", 6, 6, 50, 14),
    {"listbox", id_plain, "", 6, 24, 200, 14, plain_list},
    {"listbox", id_first_case + 0, "", 6, 40, 200, 14, plain_list},
    {"listbox", id_first_case + 1, "", 6, 56, 200, 14, plain_list},
    {"listbox", id_first_case + 2, "", 6, 72, 200, 14, plain_list},
    {"listbox", id_first_case + 3, "", 6, 88, 200, 14, plain_list},
    {"listbox", id_first_case + 4, "", 6, 104, 200, 30, plain_list},
};
constexpr dialog_template tab_dialog{"TABS", "Tab stops", 0, 0, 212, 140,
                                     ds_modalframe | ws_caption | ws_visible, 8, tab_controls};

intptr_t tab_proc(hwnd dlg, unsigned m, uintptr_t, intptr_t) {
    if (m != wm_initdialog) return 0;
    auto add = [&](int id, const char* line) {
        send_dlg_item_message(dlg, id, lb_addstring, 0, reinterpret_cast<intptr_t>(line));
    };
    add(id_plain, "1500");
    for (int i = 0; i < case_count; ++i) {
        const tab_case& c = cases[i];
        if (!c.stops.empty())
            send_dlg_item_message(dlg, id_first_case + i, lb_settabstops, c.stops.size(),
                                  reinterpret_cast<intptr_t>(c.stops.data()));
        add(id_first_case + i, c.line);
    }
    add(id_first_case + case_count, "Curve Data:");
    add(id_first_case + case_count, "     SONIC\t1500.000 - 1559.500 M");
    return 1;
}

// The first column of a list's picture, inside its frame, that is not the
// list's background (its most common colour); -1 without any.
int first_ink_column(const std::string& png) {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!t::png_pixels(png, &w, &h, &pixels)) return -1;
    std::map<uint32_t, int> counts;
    for (uint32_t p : pixels)
        ++counts[p];
    uint32_t background = 0;
    for (auto [colour, n] : counts)
        if (n > counts[background]) background = colour;
    return t::png_ink_span(png, 4, w - 4, 4, h - 4, background).first;
}

int pixels_across(hwnd dlg, int units) {
    rect r{0, 0, units, 8};
    map_dialog_rect(dlg, &r);
    return r.width();
}

TEST(ListTabs, TextAfterATabStartsAtTheNextStop) {
    t::start_ui();
    t::on_next_dialog([](t::dialog_driver& d) {
        d.save_png("platform-list-tab-stops");
        const int plain = first_ink_column(t::save_png(d.item(id_plain), "platform-list-tab-plain"));
        ASSERT_GE(plain, 0);
        for (int i = 0; i < case_count; ++i) {
            const tab_case& c = cases[i];
            std::string png = t::save_png(d.item(id_first_case + i), "platform-list-tab-" + std::to_string(i));
            EXPECT_NEAR(first_ink_column(png) - plain, pixels_across(d.handle(), c.expected), 1) << c.what;
        }
        d.click(idc_ok);
    });
    dialog_box_indirect(nullptr, tab_dialog, 0,
                        [](hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) -> intptr_t {
                            if (m == wm_command && loword(wp) == idc_ok) return end_dialog(dlg, idc_ok);
                            return tab_proc(dlg, m, wp, lp);
                        },
                        0);
    EXPECT_TRUE(t::unexpected_dialogs().empty());
}

} // namespace
