// The depth-parameter dialog of depth SEG-Y.
#include "display/seismic/segy_depth_parms_dialog.h"

#include "display/timedepth/td_axes.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/dialogs/number_fields.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the dialog that picks the time curve, sample interval and check-shot set for depth SEG-Y.
// SegyDepthParmDlgProc takes the well_display from lparam and init_dialog fills the controls from
// its depth_parms; command then keeps the check-shot controls in step with the curve and the box,
// and press_ok writes the choices back. Positions in the curve combo are indexes into candidates,
// so the two must be filled together. The state is one static object, so only one such dialog can
// be open at a time.
constexpr const char* help_page = "segy_depth_help.htm";
constexpr int32_t time_curve_bit = 0x2;
constexpr int32_t excluded_bits = 0x100 | 0x800;
constexpr float min_interval_us = 1000.0f;

struct depth_parms_state {
    well_display* display = nullptr;
    std::vector<curve_node*> candidates;   // the time curves, in the combo's order
    bool sets_on = false;
};

depth_parms_state& state() {
    static depth_parms_state s;
    return s;
}

// A null node or a node without a curve counts as having no flags, so callers may pass an unset
// time curve.
int32_t curve_flags(const curve_node* n) { return n && n->curve ? n->curve->desc.flags2 : 0; }

// Flags 0x2 pass, while 0x102 and 0x802 do not. Unlike curve_flags, this needs a node that is not
// null.
bool is_time_curve(const curve_node* n) {
    const int32_t f = curve_flags(n);
    return n->curve && n->curve->type != TD_SONIC_TYPE && (f & time_curve_bit) && !(f & excluded_bits);
}

void enable(plat::hwnd d, int id, bool on) { plat::enable_window(plat::get_dlg_item(d, id), on); }

void show_sets(plat::hwnd d, depth_parms_state& s, bool on) {
    s.sets_on = on;
    enable(d, SD_SET_LABEL, on);
    enable(d, SD_SETS, on);
}

intptr_t combo(plat::hwnd d, int id, unsigned msg, uintptr_t w = 0, intptr_t l = 0) {
    return plat::send_dlg_item_message(d, id, msg, w, l);
}

void fill_curves(plat::hwnd d, depth_parms_state& s, const segy_depth_parms& r) {
    for (auto* n = static_cast<curve_node*>(plist_first(s.display->curves)); n;
         n = static_cast<curve_node*>(plist_step(PLIST_NEXT, n))) {
        if (!is_time_curve(n)) continue;
        combo(d, SD_TIME_CURVE, plat::cb_addstring, 0, reinterpret_cast<intptr_t>(n->curve->desc.name));
        // The size before the push is the position of the name just added. This holds only while
        // the combo appends; a sorted one would part names from candidates.
        if (n == r.time_curve) combo(d, SD_TIME_CURVE, plat::cb_setcursel, s.candidates.size());
        s.candidates.push_back(n);
    }
}

void fill_sets(plat::hwnd d, const well_display& display, const segy_depth_parms& r) {
    if (!display.cshots) return;
    const std::vector<cshot_set>& sets = display.cshots->sets;
    for (size_t i = 0; i < sets.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s", sets[i].name);
        combo(d, SD_SETS, plat::cb_addstring, 0, reinterpret_cast<intptr_t>(name));
        if (r.use_cshots == 1 && sets[i].id == display.chosen_cshot_id) combo(d, SD_SETS, plat::cb_setcursel, i);
    }
}

// The check-shot box and the sets follow the time curve: a curve whose
// gaps are not filled from slowness takes no check shots; one corrected by
// check shots turns them on.
void follow_curve(plat::hwnd d, depth_parms_state& s, const curve_node* n) {
    if (!s.display->cshots) return;
    if (curve_flags(n) & td::flag_no_slowness_fill) {
        enable(d, SD_USE_CSHOTS, false);
        plat::check_dlg_button(d, SD_USE_CSHOTS, 0);
        show_sets(d, s, false);
        return;
    }
    // A curve with neither flag only frees the box and leaves its check as the user had it.
    enable(d, SD_USE_CSHOTS, true);
    if (curve_flags(n) & td::flag_cshot_corrected) {
        plat::check_dlg_button(d, SD_USE_CSHOTS, 1);
        show_sets(d, s, true);
    }
}

bool init_dialog(plat::hwnd d, depth_parms_state& s) {
    segy_depth_parms& r = *s.display->depth_parms;
    fill_curves(d, s, r);
    // The same bar as in follow_curve, but the check itself comes from the saved use_cshots, not
    // from the curve's corrected flag.
    const bool no_cshots = !s.display->cshots || (curve_flags(r.time_curve) & td::flag_no_slowness_fill);
    enable(d, SD_USE_CSHOTS, !no_cshots);
    const bool on = !no_cshots && r.use_cshots == 1;
    plat::check_dlg_button(d, SD_USE_CSHOTS, on ? 1 : 0);
    show_sets(d, s, on);
    fill_sets(d, *s.display, r);
    plat::check_radio_button(d, SD_FIRST_CHOICE, SD_SECOND_CHOICE, r.radio_choice ? SD_SECOND_CHOICE : SD_FIRST_CHOICE);
    // Kept in microseconds and shown in milliseconds: 2000 shows as 2.00, and 500 is raised to
    // 1000 and shows as 1.00. The raised value goes into the display's parameters at once, not at
    // OK.
    r.interval = std::max(r.interval, min_interval_us);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", r.interval / 1000.0f);
    plat::set_dlg_item_text(d, SD_INTERVAL, text);
    return true;
}

void toggle_sets(plat::hwnd d, depth_parms_state& s) {
    // The box checks itself; the sets follow what it shows.
    show_sets(d, s, plat::is_dlg_button_checked(d, SD_USE_CSHOTS) != 0);
    // A negative position means nothing is selected; the first set is then chosen, so that OK
    // finds one.
    if (s.sets_on && combo(d, SD_SETS, plat::cb_getcursel) < 0) combo(d, SD_SETS, plat::cb_setcursel, 0);
}

void press_ok(plat::hwnd d, depth_parms_state& s) {
    const intptr_t chosen = combo(d, SD_TIME_CURVE, plat::cb_getcursel);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (chosen < 0 || size_t(chosen) >= s.candidates.size()) {
        err_warn_clear("SegyDepthParmDlgProc", ERR_SETTING, "Please select a time curve.", nullptr);
        return;
    }
    float interval = 0;
    if (!chkfield_float_prec(d, SD_INTERVAL, 0.1f, 5.0f, 2, "Time sample interval", &interval)) return;
    // Both checks that can refuse come before this point, so a refused OK leaves the parameters as
    // they were.
    segy_depth_parms& r = *s.display->depth_parms;
    r.time_curve = s.candidates[size_t(chosen)];
    r.interval = interval * 1000.0f;
    r.use_cshots = 0;
    if (plat::is_dlg_button_checked(d, SD_USE_CSHOTS)) {
        r.use_cshots = 1;
        const intptr_t set = combo(d, SD_SETS, plat::cb_getcursel);
        // cshots is set here: the box can be checked only while enabled, and it is enabled only
        // when the display has a check-shot list.
        const auto& sets = s.display->cshots->sets;
        // Without a valid selection the id becomes 0, for which copy_cshot_set finds nothing and
        // keeps the working set.
        s.display->chosen_cshot_id = set >= 0 && size_t(set) < sets.size() ? sets[size_t(set)].id : 0;
        copy_cshot_set(&s.display->chosen_cshot_id, s.display->cshots, &s.display->working_cshot);
    }
    r.radio_choice = plat::is_dlg_button_checked(d, SD_SECOND_CHOICE) ? 1 : 0;
    plat::end_dialog(d, plat::idc_ok);
}

void command(plat::hwnd d, depth_parms_state& s, int id, unsigned code) {
    if (id == SD_TIME_CURVE && code == plat::cbn_selchange) {
        const intptr_t i = combo(d, SD_TIME_CURVE, plat::cb_getcursel);
        if (i >= 0 && size_t(i) < s.candidates.size()) follow_curve(d, s, s.candidates[size_t(i)]);
        return;
    }
    if (code != plat::bn_clicked) return;
    if (id == SD_USE_CSHOTS) toggle_sets(d, s);
    else if (id == SD_HELP) help_show(d, nullptr, HELP_TOPIC, 0, help_page);
    else if (id == plat::idc_ok) press_ok(d, s);
    else if (id == plat::idc_cancel) plat::end_dialog(d, -3);
}

} // namespace

// Copies the set with this id into the working set. Of several sets with one id the last is taken.
// If none matches, or the id is 0 or below, the id is zeroed, the working set is left alone and 1
// is returned.
int copy_cshot_set(int32_t* id, const cshot_list* list, std::unique_ptr<cshot_set>* working) {
    const cshot_set* found = nullptr;
    if (*id > 0 && list)
        for (const cshot_set& set : list->sets)
            if (set.id == *id) found = &set;
    if (!found) {
        *id = 0;
        return 1;
    }
    // An existing working set is overwritten in place, so pointers to it stay valid.
    if (*working)
        **working = *found;
    else
        *working = std::make_unique<cshot_set>(*found);
    return 0;
}

intptr_t SegyDepthParmDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    const int filtered = help_dlg_filter(dialog, msg, wparam, lparam, SD_HELP, help_page);
    // A result below 2 is final and is returned as it is; other messages are handled here.
    if (filtered < 2) return filtered;
    depth_parms_state& s = state();
    switch (msg) {
    case plat::wm_initdialog: {
        // The static state outlives a dialog, so it is cleared first. If the display is then
        // refused, s.display stays null and later commands are ignored.
        s = depth_parms_state{};
        auto* display = reinterpret_cast<well_display*>(lparam);
        if (!display || !display->depth_parms || !display->curves) {
            plat::end_dialog(dialog, -3);
            return 0;
        }
        s.display = display;
        init_dialog(dialog, s);
        return 1;
    }
    case plat::wm_command:
        if (s.display) command(dialog, s, int(plat::loword(wparam)), plat::hiword(wparam));
        return 1;
    case plat::wm_close:
        plat::end_dialog(dialog, -3);
        return 1;
    default:
        return 0;
    }
}
