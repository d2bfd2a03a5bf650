// Dialogs from templates, driven headless as a user would drive them.
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/hooks.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_extras.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace plat;
using namespace plat::ctl;
namespace t = plat::testing;

enum { id_name = 100, id_flag = 101, id_list = 102, id_kind = 103 };

constexpr control_template sample_controls[] = {
    ltext(-1, "Name:", 6, 6, 40, 9),
    edit(id_name, 50, 5, 100, 12),
    checkbox(id_flag, "Flag", 6, 22, 60, 10),
    listbox(id_list, 6, 36, 80, 40),
    combobox(id_kind, 90, 36, 60, 50, cbs_dropdownlist),
    defpushbutton(idc_ok, "OK", 46, 82, 50, 14),
    pushbutton(idc_cancel, "Cancel", 100, 82, 50, 14),
};
constexpr dialog_template sample{
    "SAMPLE", "Sample",       0, 0, 160, 102, ds_modalframe | ws_caption | ws_sysmenu | ws_visible,
    8,        sample_controls};

// What the procedure saw.
struct seen_t {
    std::vector<unsigned> messages;
    std::vector<std::pair<int, unsigned>> commands;
    intptr_t init = 0;
    std::string name_at_ok;
    // Assigning a fresh value resets every field, including ones added later.
    void clear() { *this = {}; }
} seen;

// Records each message before acting on it, so the order of arrival can be checked afterwards. It
// returns 1 for what it handled and 0 to leave the rest to the dialog's default handling.
intptr_t sample_proc(hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) {
    seen.messages.push_back(m);
    switch (m) {
    case wm_initdialog:
        // The last argument of the call that made the dialog arrives here.
        seen.init = lp;
        set_dlg_item_text(dlg, id_name, "start");
        for (const char* s : {"alpha", "beta", "gamma"}) {
            send_dlg_item_message(dlg, id_list, lb_addstring, 0, reinterpret_cast<intptr_t>(s));
            send_dlg_item_message(dlg, id_kind, cb_addstring, 0, reinterpret_cast<intptr_t>(s));
        }
        return 1;
    case wm_command:
        // The low word is the control's id and the high word its notification code.
        seen.commands.emplace_back(int(loword(wp)), hiword(wp));
        if (loword(wp) == idc_ok) {
            // The text has to be read while the edit control still exists, so this comes before
            // the dialog is ended.
            seen.name_at_ok = dlg_item_text(dlg, id_name);
            // A result that differs from the button's id shows that the caller gets the value
            // given here, not the id.
            end_dialog(dlg, 42);
        } else if (loword(wp) == idc_cancel) {
            end_dialog(dlg, idc_cancel);
        }
        return 1;
    default:
        return 0;
    }
}

// Looks for the exact pair of id and code; how often it came, and in what order, doesn't matter.
bool has_command(int id, unsigned code) {
    for (auto& c : seen.commands)
        if (c.first == id && c.second == code) return true;
    return false;
}

class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        seen.clear();
    }
};

// The driving steps are registered first, because the call that shows the dialog doesn't return
// until OK has ended it. Each user action must then have left its own notification in the record.
TEST_F(Dialogs, UserInputReachesTheProcedureAsNotifications) {
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Sample");
        EXPECT_EQ(d.text(id_name), "start");
        EXPECT_EQ(d.count(id_list), 3);
        d.type(id_name, "Well 7");
        d.click(id_flag);
        d.select(id_list, 1);
        d.select(id_kind, 2);
        d.save_png("platform-sample");
        d.click(idc_ok);
    });
    EXPECT_EQ(dialog_box_indirect(nullptr, sample, 0, sample_proc, 77), 42);
    EXPECT_EQ(seen.init, 77);
    EXPECT_EQ(seen.name_at_ok, "Well 7");
    EXPECT_TRUE(has_command(id_name, en_change));
    EXPECT_TRUE(has_command(id_flag, bn_clicked));
    EXPECT_TRUE(has_command(id_list, lbn_selchange));
    EXPECT_TRUE(has_command(id_kind, cbn_selchange));
    // Nothing may reach the procedure after the destroy message.
    EXPECT_EQ(seen.messages.back(), wm_destroy);
    EXPECT_TRUE(t::unexpected_dialogs().empty());
}

// Escape and the close box both arrive as Cancel. Enter in the edit presses the default button,
// which is OK, so it gives 42.
TEST_F(Dialogs, EscapeCloseBoxAndEnterBecomeCommands) {
    struct keys {
        const char* what;
        std::function<void(t::dialog_driver&)> act;
        intptr_t expected;
    } cases[] = {
        {"escape", [](t::dialog_driver& d) { d.press_escape(); }, idc_cancel},
        {"close box", [](t::dialog_driver& d) { d.close(); }, idc_cancel},
        {"enter in the edit",
         [](t::dialog_driver& d) {
             d.focus(id_name);
             d.press_enter();
         },
         42},
    };
    for (auto& c : cases) {
        // One test shows three dialogs, so the record that SetUp emptied has to be emptied again
        // for each.
        seen.clear();
        t::on_next_dialog(c.act);
        EXPECT_EQ(dialog_box_indirect(nullptr, sample, 0, sample_proc, 0), c.expected) << c.what;
    }
}

// The contrast of two colours as a reader of the screen sees it (the
// ratio of their relative luminances, each plus 0.05).
double contrast(uint32_t a, uint32_t b) {
    // Red is the lowest byte of a colour and blue the third. Each channel is made linear first,
    // then weighted by how bright the eye finds it; the weights add up to 1, so white gives 1 and
    // black 0.
    auto luminance = [](uint32_t c) {
        auto channel = [](unsigned v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel((c >> 16) & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour always goes on top, so the order of the arguments doesn't matter: equal
    // colours give 1, and black with white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The dialog is 40 units high, with the enabled label at 6 to 16 and the disabled one at 26 to 36,
// so cutting the picture at half height leaves one label in each part.
TEST_F(Dialogs, AFixedDialogOffersNoMaximiseAndItsDisabledLabelsStayReadable) {
    static constexpr control_template labels[] = {
        ltext(-1, "HHHH enabled", 6, 6, 80, 10),
        ltext(-1, "HHHH disabled", 6, 26, 80, 10, ws_disabled),
    };
    static constexpr dialog_template plain{"LABELS", "Labels", 0, 0, 100, 40, ds_modalframe | ws_caption | ws_sysmenu | ws_visible,
                                    8, labels};
    std::string png;
    // Starts as true, so the test fails if the driving steps never run.
    bool maximise = true;
    t::on_next_dialog([&](t::dialog_driver& d) {
        maximise = window_offers_maximize(d.handle());
        png = d.save_png("platform-disabled-label");
        d.press_escape();
    });
    dialog_box_indirect(nullptr, plain, 0, sample_proc, 0);
    EXPECT_FALSE(maximise) << "the dialog keeps its size";

    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(t::png_pixels(png, &w, &h, &pixels));
    // The corner pixel lies outside both labels and stands for the background.
    const uint32_t ground = pixels[0];
    // The darkest pixel of each label's half of the dialog: its text.
    auto darkest = [&](int top, int bottom) {
        // Starting from the background means that a half without any text gives a contrast of 1
        // and fails the checks below.
        uint32_t dark = ground;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w; ++x)
                if (contrast(pixels[size_t(y) * size_t(w) + size_t(x)], ground) > contrast(dark, ground))
                    dark = pixels[size_t(y) * size_t(w) + size_t(x)];
        return dark;
    };
    const uint32_t enabled = darkest(0, h / 2), disabled = darkest(h / 2, h);
    EXPECT_GE(contrast(disabled, ground), 4.0) << "a disabled label is readable";
    // The two limits work together: if the disabled text has a contrast of 4.5, the enabled text
    // needs more than 7.5.
    EXPECT_GT(contrast(enabled, ground), contrast(disabled, ground) + 3) << "and plainly lighter than an enabled one";
}

// The modal call reports failure as -1, which no button's result uses here; the modeless call
// returns a null window handle.
TEST_F(Dialogs, MissingTemplateFailsWithMinusOne) {
    EXPECT_EQ(dialog_box_param(nullptr, "NO_SUCH_TEMPLATE", 0, sample_proc, 0), -1);
    EXPECT_EQ(create_dialog_param(nullptr, 4711, 0, sample_proc, 0), 0u);
}

TEST_F(Dialogs, ModelessDialogLivesUntilDestroyed) {
    // The call returns with the dialog still open and its initial message already handled, so the
    // edit holds its start text at once.
    hwnd dlg = create_dialog_indirect(nullptr, sample, 0, sample_proc, 5);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(is_window_visible(dlg));
    EXPECT_EQ(dlg_item_text(dlg, id_name), "start");
    // Kept from before the destruction, to show below that destroying the dialog takes its
    // controls along.
    hwnd edit = get_dlg_item(dlg, id_name);
    EXPECT_EQ(get_parent(edit), dlg);
    EXPECT_EQ(get_dlg_ctrl_id(edit), id_name);
    t::run_until([] { return t::pending_dialog_actions() == 0; }, 200);
    EXPECT_TRUE(destroy_window(dlg));
    EXPECT_FALSE(is_window(dlg));
    EXPECT_FALSE(is_window(edit));
    EXPECT_EQ(seen.messages.back(), wm_destroy);
}

// The key hook: records keys of the dialog and eats the letter Q.
std::vector<msg> hooked;
// Kept globally because key_hook needs it to pass messages on to the next hook.
hhook the_hook = nullptr;
// The message is looked at only when the code says it belongs to a dialog. A nonzero result eats
// it; everything else goes on down the chain.
intptr_t key_hook(int code, uintptr_t wp, intptr_t lp) {
    auto* m = reinterpret_cast<msg*>(lp);
    if (code == msgf_dialogbox && m->message == wm_keydown) {
        // Recorded before the letter is tested, so an eaten key still counts as seen.
        hooked.push_back(*m);
        if (m->wparam == 'Q') return 1;
    }
    return call_next_hook(the_hook, code, wp, lp);
}

// Typing replaces the start text. All three keys reach the hook, but Q gets no further, so the
// edit reads AB.
TEST_F(Dialogs, MessageFilterHookSeesAndMayEatKeys) {
    hooked.clear();
    the_hook = set_msgfilter_hook(key_hook, nullptr);
    t::on_next_dialog([](t::dialog_driver& d) {
        d.type(id_name, "AQB");
        EXPECT_EQ(d.text(id_name), "AB");
        d.click(idc_ok);
    });
    dialog_box_indirect(nullptr, sample, 0, sample_proc, 0);
    // The hook isn't tied to one dialog, so it has to be removed before other tests run; removing
    // it a second time must fail.
    EXPECT_TRUE(unhook(the_hook));
    EXPECT_FALSE(unhook(the_hook));
    ASSERT_EQ(hooked.size(), 3u);
    EXPECT_EQ(hooked[1].wparam, unsigned('Q'));
    // The messages name the window that had the key, and both windows belong to the same dialog.
    EXPECT_EQ(get_parent(hooked[1].window), get_parent(hooked[0].window));
}

TEST_F(Dialogs, FunctionKeysReachTheDialogAndF1AsksForHelp) {
    t::on_next_dialog([](t::dialog_driver& d) {
        d.focus(id_name);
        d.key(vk_f1);
        d.click(idc_cancel);
    });
    dialog_box_indirect(nullptr, sample, 0, sample_proc, 0);
    // Finds the first arrival of a message. Comparing two such positions gives their order, so the
    // key itself must come before the request for help.
    auto at = [](unsigned m) { return std::find(seen.messages.begin(), seen.messages.end(), m); };
    ASSERT_NE(at(wm_keydown), seen.messages.end());
    ASSERT_NE(at(wm_help), seen.messages.end());
    EXPECT_LT(at(wm_keydown), at(wm_help));
}

TEST_F(Dialogs, ContextMenuNamesTheControlAndTheChosenItemArrives) {
    // Static because a member function of a local class can't use the test's ordinary local
    // variables.
    static int clicked = 0;
    struct local {
        static intptr_t proc(hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) {
            if (m == wm_contextmenu) {
                // This message carries the handle of the clicked control in its first parameter
                // and the mouse position, packed, in its second.
                clicked = get_dlg_ctrl_id(hwnd(wp));
                hmenu menu = create_popup_menu();
                append_menu(menu, mf_string, 555, "Do it");
                track_popup_menu(menu, tpm_rightbutton, lparam_x(lp), lparam_y(lp), dlg);
                // The menu belongs to whoever created it, so it is destroyed here once the choice
                // has been made.
                destroy_menu(menu);
                return 1;
            }
            // The chosen item comes back as a command with its own id. It still goes on to
            // sample_proc, which records it and, as it is neither OK nor Cancel, doesn't end the
            // dialog again.
            if (m == wm_command && loword(wp) == 555) end_dialog(dlg, 555);
            return sample_proc(dlg, m, wp, lp);
        }
    };
    // The answer is set up beforehand, because the right click opens the menu from inside the
    // driving step.
    t::answer_next_menu(555);
    t::on_next_dialog([](t::dialog_driver& d) { d.right_click(id_list); });
    EXPECT_EQ(dialog_box_indirect(nullptr, sample, 0, local::proc, 0), 555);
    ASSERT_EQ(t::menus().size(), 1u);
    EXPECT_EQ(t::menus()[0].items[0].text, "Do it");
    EXPECT_EQ(clicked, id_list);
}

} // namespace
