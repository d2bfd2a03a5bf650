// Every dialog template of the plug-in, opened headless as a user sees it:
// its picture is kept under the build's dialogs folder for a person to look
// at, and no radio button or check box crosses the frame or the title of a
// group box.
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace plat;
namespace t = plat::testing;

intptr_t quiet_proc(hwnd, unsigned m, uintptr_t, intptr_t) {
    return m == wm_initdialog ? 1 : 0;
}

std::string name_of(const dialog_template& d) {
    std::string name = d.name.name ? d.name.name : std::to_string(d.name.number);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return name;
}

bool overlap(const rect& a, const rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Clear of a frame's lines: at least `margin` pixels inside its outer edge.
bool within(const rect& a, const rect& frame, int margin) {
    return a.left >= frame.left + margin && a.right <= frame.right - margin &&
           a.top >= frame.top + margin && a.bottom <= frame.bottom - margin;
}

// What crosses a group box, in words; none when nothing does.
std::vector<std::string> crossings(const std::vector<t::drawn_control>& controls) {
    constexpr int frame_lines = 2;
    std::vector<std::string> found;
    for (const t::drawn_control& g : controls) {
        if (g.kind != "group") continue;
        for (const t::drawn_control& b : controls) {
            if ((b.kind != "radio" && b.kind != "check") || b.ink.width() <= 0) continue;
            const std::string what = b.kind + " " + std::to_string(b.id) + " \"" + b.text + "\" ";
            if (g.title.width() > 0 && overlap(b.ink, g.title))
                found.push_back(what + "crosses the title of group \"" + g.text + "\"");
            else if (overlap(b.ink, g.frame) && !within(b.ink, g.frame, frame_lines))
                found.push_back(what + "crosses the frame of group \"" + g.text + "\"");
        }
    }
    return found;
}

// Opens the template (a page inside an empty dialog of its size), keeps its
// picture and returns what crosses a group box.
std::vector<std::string> open_and_check(const dialog_template& d) {
    std::vector<std::string> found{"the dialog did not open"};
    auto check = [&](hwnd dialog) {
        t::save_png(dialog, "layout-" + name_of(d));
        found = crossings(t::drawn_controls(dialog));
    };
    if (!(d.style & ws_child)) {
        t::on_next_dialog([&](t::dialog_driver& dlg) {
            check(dlg.handle());
            end_dialog(dlg.handle(), 0);
        });
        dialog_box_indirect(plugin_instance(), d, 0, quiet_proc, 0);
        return found;
    }
    const dialog_template host{"PAGE_HOST", "", 0, 0, int16_t(d.cx + 8), int16_t(d.cy + 8),
                               ds_modalframe | ws_caption | ws_visible, d.point_size, {}};
    t::on_next_dialog([&](t::dialog_driver& dlg) {
        hwnd page = create_dialog_indirect(plugin_instance(), d, dlg.handle(), quiet_proc, 0);
        if (page) {
            // As a tab control shows its page: over the whole area it has.
            rect area;
            get_client_rect(dlg.handle(), &area);
            move_window(page, 0, 0, area.width(), area.height(), true);
            show_window(page, sw_show);
            check(page);
            destroy_window(page);
        }
        end_dialog(dlg.handle(), 0);
    });
    dialog_box_indirect(plugin_instance(), host, 0, quiet_proc, 0);
    return found;
}

TEST(DialogLayout, NoRadioButtonOrCheckBoxCrossesAGroupBox) {
    t::start_ui();
    fenwold_resources_install();
    const std::vector<const dialog_template*> all = dialog_templates(plugin_instance());
    ASSERT_GT(all.size(), 20u);
    for (const dialog_template* d : all)
        for (const std::string& problem : open_and_check(*d))
            ADD_FAILURE() << name_of(*d) << " (" << (d->caption ? d->caption : "") << "): " << problem;
    EXPECT_TRUE(t::unexpected_dialogs().empty());
}

} // namespace
