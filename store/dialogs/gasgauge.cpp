// The progress gauge. Its state is process-wide, as one gauge runs at a
// time; the texts, total, value and pump flag carry over from one gauge to
// the next, a new gauge clears only the done flag and its result.
//
// A gauge started without a parent has no window; it counts as running
// until gasgauge_stop, and never keeps a later gauge from starting.
#include "store/dialogs/gasgauge.h"

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"

#include <cstdio>
#include <cstring>

using namespace plat;

namespace {

// Shows a modal progress dialog for a job that runs in steps. gasgauge_start blocks in the dialog
// while paint drives the work: with pumping on, a paint posts wm_timer to the parent, whose step
// sets a new value, and wm_paint to the gauge for the next round. gasgauge_stop sets the done
// flag, which paint turns into GASGAUGE_CLOSE, and close_dialog frees the drawing objects and ends
// the dialog with g.result. The functions share g, in which a non-null instance means that a gauge
// is running.
struct gauge_text {
    char text[gasgauge_text_chars + 1] = {};
    bool set = false;
    // Lets apply_texts skip the controls whose text is already up to date.
    bool changed = false;
};

struct gauge_state {
    hinstance instance = nullptr;
    hwnd window = 0;
    // True only while gasgauge_start is inside the modal call; this flag, not the instance,
    // refuses a second start.
    bool dialog_open = false;
    unsigned total = 0;
    unsigned value = 0;
    gauge_text title, text1, text2;
    // 1 asks the next paint for the texts and the whole icon bar; paint sets it back to 0.
    int repaint = 1;
    int done = 0;
    int pump = 0;
    // Width of the icon bar painted so far, so that a step fills only the part that is new.
    unsigned last_width = 0;
    // Stays 0 until paint sees the done flag, which is how an early close differs from a finished
    // job.
    int result = 0;
    hdc dc = nullptr;
    hgdiobj old_pen = nullptr;
    hfont font = nullptr;
    hgdiobj old_font = nullptr;
    hicon icon = nullptr;
    hbrush red = nullptr;
    hbrush background = nullptr;
};

gauge_state g;

bool running() {
    return g.instance != nullptr;
}

// Setting the same text again still marks it as changed. The pointer returned leads into g, so
// later settings show through it.
const char* text_access(gauge_text& item, const char* value, int set) {
    if (set) {
        std::snprintf(item.text, sizeof item.text, "%.*s", gasgauge_text_chars, value ? value : "");
        item.set = true;
        item.changed = true;
    }
    return item.set ? item.text : nullptr;
}

// Puts the texts that changed into the caption and the two lines.
void apply_texts(hwnd dialog) {
    if (g.title.set && g.title.changed) set_window_text(dialog, g.title.text);
    if (g.text1.set && g.text1.changed) set_dlg_item_text(dialog, GASGAUGE_TEXT1, g.text1.text);
    if (g.text2.set && g.text2.changed) set_dlg_item_text(dialog, GASGAUGE_TEXT2, g.text2.text);
    g.title.changed = g.text1.changed = g.text2.changed = false;
}

void set_text_and_update(gauge_text& item, const char* text) {
    text_access(item, text, 1);
    if (running()) gasgauge_repaint(1, 1);
    // gasgauge_repaint updates the window only when the flag goes from 0 to 1; this call covers a
    // flag that was already 1.
    if (g.window) update_window(g.window);
}

// The old pen and font go back into the context before it is released and before the font is
// deleted, as a selected object must not be deleted. With g.red cleared, a late wm_paint does
// nothing.
void release_drawing() {
    destroy_icon(g.icon);
    delete_object(g.red);
    delete_object(g.background);
    g.icon = nullptr;
    g.red = g.background = nullptr;
    if (g.dc) {
        if (g.old_pen) select_object(g.dc, g.old_pen);
        if (g.old_font) select_object(g.dc, g.old_font);
        release_dc(g.window, g.dc);
    }
    delete_object(g.font);
    g.dc = nullptr;
    g.old_pen = g.old_font = g.font = nullptr;
}

intptr_t init_dialog(hwnd dialog) {
    g.dc = get_dc(dialog);
    g.result = 0;
    g.old_pen = select_object(g.dc, get_stock_object(black_pen));
    // Turns 8 points into pixels: at 96 dots per inch, -768 / 72 gives -10. The negative sign asks
    // for character height instead of cell height.
    g.font = create_font(-8 * get_device_caps(g.dc, logpixelsy) / 72, 0, 0, 0, fw_normal, 0, 0, 0,
                         0, 0, 0, 0, 0, "MS Sans Serif");
    g.old_font = select_object(g.dc, g.font);
    if (!g.instance) {
        message_box(dialog, "Internal error: Invalid instance handle", "Error",
                    mb_ok | mb_iconerror);
        post_message(dialog, wm_command, GASGAUGE_CLOSE, 0);
    }
    g.icon = load_icon(g.instance, "GASGAUGEICON");
    g.red = create_solid_brush(rgb(255, 0, 0));
    g.background = create_solid_brush(get_sys_color(color_window));
    // The close is posted because the dialog is still being set up; it ends with g.result at 0,
    // the same answer as a close by the user.
    if (!g.red || !g.background || !g.icon) {
        message_box(dialog, "Resource error encountered", "Error", mb_ok | mb_iconerror);
        post_message(dialog, wm_command, GASGAUGE_CLOSE, 0);
        return 1;
    }
    g.window = dialog;
    // Clears what the last gauge_stop left behind; otherwise the first paint would close the new
    // gauge.
    g.done = 0;
    apply_texts(dialog);
    gasgauge_repaint(1, 1);
    // Starts the job's first step; the later ones are posted by paint.
    if (g.pump) post_message(get_parent(dialog), wm_timer, 0, 0);
    send_dlg_item_message(dialog, GASGAUGE_BAR, pbm_setrange, 0, make_lparam(0, int(g.total)));
    return 1;
}

intptr_t close_dialog(hwnd dialog) {
    // Must come before the dialog ends, as releasing the context needs g.window, which
    // gasgauge_start then sets to 0.
    release_drawing();
    end_dialog(dialog, g.result);
    return 1;
}

intptr_t paint(hwnd dialog) {
    // No brush means that the drawing objects are not made yet or are already freed.
    if (!g.red) return 0;
    paint_struct ps;
    begin_paint(dialog, &ps);
    if (is_iconic(dialog)) {
        if (g.repaint) {
            def_window_proc(dialog, wm_iconerasebkgnd, reinterpret_cast<uintptr_t>(g.dc), 0);
            draw_icon(g.dc, 0, 0, g.icon);
            if (g.title.set && g.title.changed) {
                set_window_text(dialog, g.title.text);
                g.title.changed = false;
            }
        }
        gasgauge_paint_icon(dialog, g.dc, g.red, 1);
    } else {
        if (g.repaint) apply_texts(dialog);
        gasgauge_show_values(dialog);
    }
    // Cleared only after the drawing, because gasgauge_paint_icon reads the flag to choose between
    // the whole bar and the new strip.
    g.repaint = 0;
    end_paint(dialog, &ps);
    if (g.done) {
        g.result = 1;
        post_message(dialog, wm_command, GASGAUGE_CLOSE, 0);
    } else if (g.pump) {
        if (hwnd parent = get_parent(dialog)) {
            // The timer message is queued ahead of the paint, so the step can set its value before
            // the next paint shows it. Without a parent the round stops here.
            post_message(parent, wm_timer, 0, 0);
            post_message(dialog, wm_paint, 0, 0);
        }
    }
    return 1;
}

} // namespace

hinstance gasgauge_instance(hinstance value, int set) {
    return set ? (g.instance = value) : g.instance;
}
hwnd gasgauge_window(hwnd value, int set) {
    return set ? (g.window = value) : g.window;
}
unsigned gasgauge_total(unsigned value, int set) {
    return set ? (g.total = value) : g.total;
}
// Only stores the value; gasgauge_set_value also brings it to the screen.
unsigned gasgauge_value(unsigned value, int set) {
    return set ? (g.value = value) : g.value;
}
int gasgauge_done(int value, int set) {
    return set ? (g.done = value) : g.done;
}
int gasgauge_pump(int value, int set) {
    return set ? (g.pump = value) : g.pump;
}
const char* gasgauge_title(const char* value, int set) {
    return text_access(g.title, value, set);
}
const char* gasgauge_text1(const char* value, int set) {
    return text_access(g.text1, value, set);
}
const char* gasgauge_text2(const char* value, int set) {
    return text_access(g.text2, value, set);
}

int gasgauge_repaint(int value, int set) {
    if (!set || (value == 1 && g.repaint == 1)) return g.repaint;
    int was = g.repaint;
    // Set before update_window, since the paint it starts reads the flag and may clear it; the
    // result can therefore be 0 after setting 1.
    g.repaint = value;
    if (was == 0 && value == 1 && g.window) update_window(g.window);
    return g.repaint;
}

int gasgauge_start(hwnd parent, hinstance instance) {
    if (g.dialog_open) return 0;
    g.instance = instance;
    if (!instance) {
        err_set("gasgauge_start()", ERR_INTERNAL, "Unable to set instance handle", "Internal");
        return 0;
    }
    if (!parent) return 1;
    // The parent is hidden for the whole run and shown again below, also when the dialog could not
    // open.
    show_window(parent, sw_hide);
    g.dialog_open = true;
    int result = int(dialog_box_param(instance, "PERCENTDLG", parent, GasGaugeDlgProc, 0));
    g.dialog_open = false;
    g.window = 0;
    if (result < 0) err_set("gasgauge_start()", ERR_DIALOG, "Error opening dialog", "PERCENTDLG");
    show_window(parent, sw_show);
    if (result >= 0) update_window(parent);
    // Ends the running state, so that the setters only store their values until the next start.
    g.instance = nullptr;
    return result;
}

// Works before gasgauge_start as well: the values wait in g until init_dialog puts them into the
// new window.
int gasgauge_setup(const char* title, const char* text1, const char* text2, unsigned total) {
    text_access(g.title, title, 1);
    text_access(g.text1, text1, 1);
    text_access(g.text2, text2, 1);
    g.total = total;
    if (running()) gasgauge_repaint(1, 1);
    return 1;
}

int gasgauge_set_title(const char* text) {
    set_text_and_update(g.title, text);
    return 1;
}

int gasgauge_set_text1(const char* text) {
    set_text_and_update(g.text1, text);
    return 1;
}

int gasgauge_set_text2(const char* text) {
    set_text_and_update(g.text2, text);
    return 1;
}

int gasgauge_set_value(unsigned value) {
    g.value = value;
    // With no gauge running the value is just kept and counts as success, while a running gauge
    // without a window gives 0.
    if (!running()) return 1;
    if (!g.window) return 0;
    if (is_iconic(g.window)) return gasgauge_paint_icon(g.window, g.dc, g.red, 0);
    return gasgauge_show_values(g.window);
}

int gasgauge_set_percent(unsigned percent) {
    if (g.total == 0) return 0;
    // Adding 0.5 rounds to the nearest value: with a total of 7, 50 percent gives 3.5 + 0.5 and so
    // 4. A percentage above 100 is not limited here.
    int result = gasgauge_set_value(unsigned(percent / 100.0 * g.total + 0.5));
    if (running()) gasgauge_repaint(1, 1);
    return result;
}

int gasgauge_reset() {
    g.value = 0;
    if (running()) {
        if (g.window) invalidate_rect(g.window, nullptr, true);
        gasgauge_repaint(1, 1);
    }
    return 1;
}

int gasgauge_stop() {
    // Set before the repaint below, whose paint already checks it.
    g.done = 1;
    if (running()) {
        if (g.window) invalidate_rect(g.window, nullptr, true);
        gasgauge_repaint(1, 1);
        // A gauge without a window has no paint to end it: it ends here.
        if (!g.dialog_open) g.instance = nullptr;
    }
    return 1;
}

int gasgauge_pump_on() {
    return g.pump = 1;
}
int gasgauge_pump_off() {
    return g.pump = 0;
}

int gasgauge_update(hwnd gauge) {
    gasgauge_show_values(gauge);
    return 1;
}

// The brushes and the flag are not used, as the bar control draws itself.
int gasgauge_paint(hwnd gauge, hbrush, hbrush, int) {
    gasgauge_show_values(gauge);
    return 1;
}

int gasgauge_show_values(hwnd gauge) {
    send_dlg_item_message(gauge, GASGAUGE_BAR, pbm_setpos, g.value, 0);
    // A total of 0 shows 0% instead of dividing by it. A value of 2 out of 3 gives 66.7 + 0.5, cut
    // to 67%.
    int percent = g.total ? int(g.value / double(g.total) * 100 + 0.5) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", percent);
    set_dlg_item_text(gauge, GASGAUGE_PERCENT, text);
    if (g.text1.set) set_dlg_item_text(gauge, GASGAUGE_TEXT1, g.text1.text);
    if (g.text2.set) set_dlg_item_text(gauge, GASGAUGE_TEXT2, g.text2.text);
    return 1;
}

int gasgauge_paint_icon(hwnd gauge, hdc dc, hbrush brush, int paint_now) {
    unsigned cx = unsigned(get_system_metrics(sm_cxicon)),
             cy = unsigned(get_system_metrics(sm_cyicon));
    // For a 32 by 32 icon this gives a full width of 28, a height of 9 and a top of 7, so the bar
    // covers x from 2 to 30 and y from 8 to 17.
    unsigned full = cx - 4, height = cy / 2 - cy / 4 + 1, top = cy / 4 - 1;
    unsigned width = g.total ? unsigned(g.value / double(g.total) * full + 0.5) : 0;
    if (width > full) width = full;
    // A value that went back makes the bar start again from the left.
    if (width < g.last_width) g.last_width = 0;
    if (!gauge || (paint_now == 1 && (!dc || !brush)) || (width <= g.last_width && !g.repaint))
        return 0;
    rect r{int32_t(g.last_width + 2), int32_t(top + 1), int32_t(width + 2),
           int32_t(top + height + 1)};
    // With 1 the strip is filled and its width remembered; with 0 it is only invalidated, and the
    // wm_paint that follows calls again with 1. Growing from 14 to 21 covers x from 16 to 23.
    if (paint_now == 1) {
        g.last_width = width;
        if (g.repaint) r.left = 2;
        fill_rect(dc, &r, brush);
    } else {
        invalidate_rect(gauge, &r, false);
        update_window(gauge);
    }
    return 1;
}

intptr_t GasGaugeDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t) {
    switch (msg) {
    case wm_initdialog:
        return init_dialog(dialog);
    case wm_command:
        if (loword(wparam) == GASGAUGE_CLOSE) return close_dialog(dialog);
        return 0;
    case wm_close:
        // Takes the same closing path as a finished job, but leaves g.result at 0.
        post_message(dialog, wm_command, GASGAUGE_CLOSE, 0);
        return 1;
    case wm_move:
        gasgauge_repaint(1, 1);
        return 1;
    case wm_activate:
        if (loword(wparam) == wa_active || loword(wparam) == wa_clickactive) gasgauge_repaint(1, 1);
        return 1;
    case wm_erasebkgnd:
        // A normal window leaves its background to the default handling; for a minimised one,
        // paint erases the icon itself when the repaint flag is set.
        if (!is_iconic(dialog)) return 0;
        gasgauge_repaint(1, 1);
        return 1;
    case wm_querydragicon:
        return reinterpret_cast<intptr_t>(g.icon);
    case wm_paint:
        return paint(dialog);
    default:
        return 0;
    }
}
