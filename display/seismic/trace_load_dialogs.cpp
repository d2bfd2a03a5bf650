// The read-trace dialog and the SEG-Y file dialog of a well display.
#include "display/seismic/trace_load_dialogs.h"

#include "display/lists/curve_list.h"
#include "display/seismic/read_trace_fields.h"
#include "display/seismic/trace_view_fit.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_samples.h"
#include "platform/sys/file_io.h"
#include "platform/sys/windows_folders.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/dialogs/dialogs.h"
#include "store/dialogs/help.h"
#include "store/dialogs/number_fields.h"
#include "store/editing/undo_buffers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Takes the user from choosing a SEG-Y file to traces appended to the display. load_segy_trace
// asks for a file until one opens, lends its path to the dialog through display->request_path and
// runs ReadTraceDlgProc. The procedure fills the one shared state record at wm_initdialog, and
// later commands change its mode, unit and interval. OK passes to create_segy_trace or
// read_depth_segy, which open the file again for its counts, read the dialog's fields, call a
// field reader and report success through traces_added. The dialog ends with 1 after a read and -3
// otherwise.
constexpr const char* help_page = "edw_read_trace.htm";
// Checked against the time copy of a depth read. The message in read_depth_segy spells the number
// out, so the two must change together.
constexpr int max_time_samples = 35000;
constexpr float max_magnitude = 1000000.0f;
// Description and pattern alternate, each ended by '|'; filter_list turns the bars into the NULs
// the file dialog expects.
constexpr const char* segy_filter = "SEG-Y Files (*.sgy;*.segy)|*.sgy;*.segy|All Files (*)|*|";

// The read-trace dialog's values; one dialog at a time.
struct read_trace_state {
    well_display* display = nullptr;
    // Borrowed from display->request_path, which load_segy_trace points at a local buffer, so it
    // is good only while the modal dialog runs.
    const char* path = nullptr;
    int32_t type = -1, traces = 0, samples = 0, interval = 0, bytes = 0, swap = 0;
    float shown_interval = 0;    // depth mode: the file's interval in the depth unit
    float current_interval = 0;  // the same as the user has it now
    // Decides in press_ok which of the two readers runs.
    int depth_mode = 0;
    int32_t unit = 0;            // of the depth fields: 0 feet, 1 metres
    // Passed by value to the depth reader; its interval fields are filled only when OK is pressed.
    segy_depth_block block;
};

read_trace_state& state() {
    static read_trace_state s;
    return s;
}

void set_text(plat::hwnd d, int id, const char* text) { plat::set_dlg_item_text(d, id, text); }

void set_number(plat::hwnd d, int id, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    set_text(d, id, text);
}

void show(plat::hwnd d, int id, bool on) { plat::show_window(plat::get_dlg_item(d, id), on ? plat::sw_show : plat::sw_hide); }
void enable(plat::hwnd d, int id, bool on) { plat::enable_window(plat::get_dlg_item(d, id), on); }

void enable_depth_controls(plat::hwnd d, bool on) {
    // Relies on the ids from RT_FEET to RT_DATUM_LABEL being consecutive; a control numbered
    // between them would be switched as well.
    for (int id = RT_FEET; id <= RT_DATUM_LABEL; ++id) enable(d, id, on);
    enable(d, RT_DEPTH_INTERVAL, on);
}

void show_unit_labels(plat::hwnd d, int32_t unit) {
    set_text(d, RT_INTERVAL_UNIT, unit ? "m." : "ft.");
    set_text(d, RT_START_LABEL, unit ? "Start depth (m.):" : "Start depth (ft.):");
    set_text(d, RT_DATUM_LABEL, unit ? "Datum elevation (m.):" : "Datum elevation (ft.):");
}

void time_mode(plat::hwnd d, read_trace_state& s) {
    s.depth_mode = 0;
    // The interval has a control for each mode and just one is visible. The start field is shared:
    // its number stays and only its label changes.
    show(d, RT_DEPTH_INTERVAL, false);
    show(d, RT_INTERVAL, true);
    set_text(d, RT_INTERVAL_UNIT, "ms");
    set_text(d, RT_START_LABEL, "Start Time (ms):");
    enable_depth_controls(d, false);
}

void depth_mode(plat::hwnd d, read_trace_state& s) {
    s.depth_mode = 1;
    show(d, RT_INTERVAL, false);
    show(d, RT_DEPTH_INTERVAL, true);
    // Written from the state, so an interval the user entered earlier survives a switch to time
    // and back.
    set_number(d, RT_DEPTH_INTERVAL, "%.2f", s.current_interval);
    enable_depth_controls(d, true);
    show_unit_labels(d, s.unit);
}

// A depth field converted to the other unit; a field that holds no number
// in range is left as it is.
void convert_field(plat::hwnd d, int id, float factor) {
    const float value = wnd_get_float(plat::get_dlg_item(d, id), field_text_size, -max_magnitude, max_magnitude);
    // The error state tells whether the text was a number in range. It is cleared on refusal so
    // that the err_code() test in press_ok does not report it later.
    if (err_code()) {
        err_clear();
        return;
    }
    // The field keeps two decimals, and a later conversion starts from that rounded text: 1234.56
    // ft becomes 376.29 m.
    set_number(d, id, "%.2f", double(value) * factor);
}

// A click on a unit converts only when the unit changes.
void choose_unit(plat::hwnd d, read_trace_state& s, int32_t unit) {
    if (s.unit == unit) return;
    // The factor leads to the new unit: going to metres, 1000 ft becomes 304.80. The interval
    // field is not converted.
    const float factor = unit ? 0.3048f : COORD_FEET_PER_METRE;
    convert_field(d, RT_START, factor);
    convert_field(d, RT_DATUM, factor);
    s.unit = unit;
    // The reader sees only the block, so its unit has to follow the dialog's.
    s.block.depth_unit = unit;
    show_unit_labels(d, unit);
}

int32_t sonic_unit(const well_display* display) {
    // Without a sonic curve the unit is feet; a nonzero unit counts as metres.
    return display->sonic && *display->sonic && (*display->sonic)->desc.depth_units ? 1 : 0;
}

// A format that was assumed, or that the samples showed against the
// header, is shown so beside the label; the label then reaches to the
// dialog's right margin.
void show_format_note(plat::hwnd d, int32_t type, segy_format_basis basis) {
    const std::string note = segy_format_note(basis);
    if (note.empty()) return;
    set_text(d, RT_FORMAT, (std::string(segy_format_label(type)) + " (" + note + ")").c_str());
    const plat::hwnd label = plat::get_dlg_item(d, RT_FORMAT);
    plat::rect r, client, margin{0, 0, 8, 0};
    plat::get_window_rect(label, &r);
    // The window rectangle is in screen coordinates, while move_window places a child by its
    // parent's client coordinates.
    plat::point at{r.left, r.top};
    plat::screen_to_client(d, &at);
    plat::get_client_rect(d, &client);
    // Turns the margin from dialog units into pixels, so it scales with the dialog's font.
    plat::map_dialog_rect(d, &margin);
    // The label only ever grows: at x 100 in a client 400 wide with a 12 pixel margin it gets 288,
    // but a label already 300 wide stays so.
    plat::move_window(label, at.x, at.y, std::max(r.width(), client.right - margin.right - at.x), r.height(), true);
}

// The file's values and the controls at the start. False when the file is
// no SEG-Y file (the user has been told).
bool init_dialog(plat::hwnd d, read_trace_state& s) {
    segy_file_info info;
    const int fh = readsegy(s.path, &s.type, &s.traces, &s.samples, &s.interval, &s.bytes, &s.swap, &info);
    if (fh < 0) {
        err_warn_clear("readtrc", ERR_READ, "Not a valid SEGY file", nullptr);
        return false;
    }
    float start_ms = 0, scalar = 0;
    // Needs the file still open, hence the close comes after it.
    segy_maker_fields(fh, s.path, 0, s.samples, &start_ms, &scalar, s.swap, s.bytes);
    plat::file_layer().close(fh);
    // The interval in info wins when it is positive, else the one from readsegy is used; 2500
    // shows as 2.50. Both copies start equal so that press_ok can tell a change.
    s.shown_interval = s.current_interval = float((info.interval > 0 ? info.interval : s.interval) / 1000.0);
    // Proposes at most the first ten traces; a file of six proposes 1 to 6.
    const int32_t last = std::min<int32_t>(s.traces, 10);
    set_text(d, RT_PATH, s.path);
    show_segy_format(d, s.type);
    show_format_note(d, s.type, info.basis);
    // Where the headers did not hold as written, the user is told what was read.
    if (!info.note.empty())
        plat::message_box(d, info.note.c_str(), "Read Trace", plat::mb_ok | plat::mb_iconinformation);
    set_number(d, RT_TRACES, "%.0f", s.traces);
    set_number(d, RT_SAMPLES, "%.0f", s.samples);
    set_number(d, RT_INTERVAL, "%.2f", s.shown_interval);
    set_number(d, RT_FIRST, "%.0f", 1);
    set_number(d, RT_LAST, "%.0f", last);
    set_number(d, RT_START, "%.2f", start_ms);
    // A scalar below 0.01, zero and negative ones included, is replaced by 1.00.
    set_number(d, RT_SCALAR, "%.2f", scalar < 0.01f ? 1.0f : scalar);
    set_text(d, RT_TEXT1, s.path);
    char traces[64];
    std::snprintf(traces, sizeof traces, "Traces %d-%d", 1, last);
    set_text(d, RT_TEXT2, traces);
    set_number(d, RT_DATUM, "%.2f", s.display->datum_elevation);
    plat::check_radio_button(d, RT_TIME, RT_DEPTH, RT_TIME);
    s.block = segy_depth_block{};
    s.block.sonic = s.display->sonic;
    s.block.correction_mode = s.display->correction_mode;
    // Set in both places at once, as choose_unit does, so the dialog and the block start in
    // agreement.
    s.unit = s.block.depth_unit = sonic_unit(s.display);
    plat::check_radio_button(d, RT_FEET, RT_METRES, s.unit ? RT_METRES : RT_FEET);
    show_unit_labels(d, s.unit);
    if (s.display->no_depth)
        for (int id : {RT_KIND_GROUP, RT_TIME, RT_DEPTH, RT_FEET, RT_METRES, RT_UNIT_GROUP, RT_DATUM, RT_DATUM_LABEL,
                       RT_DEPTH_INTERVAL})
            show(d, id, false);
    // Comes after show_unit_labels because it replaces the depth wording of the interval and start
    // labels.
    time_mode(d, s);
    set_text(d, RT_INTERVAL_UNIT, "ms.");
    return true;
}

void press_ok(plat::hwnd d, read_trace_state& s) {
    plat::hcursor before = plat::set_cursor(plat::load_cursor(nullptr, plat::idc_wait));
    int result = 0;
    if (s.depth_mode && !s.display->no_depth) {
        // Compares with the file's own interval, so the reader can tell a value the user set from
        // the one in the file.
        s.block.interval_changed = s.current_interval != s.shown_interval ? 1 : 0;
        // Back to thousandths: 0.5 becomes 500.
        s.block.interval = s.current_interval * 1000.0f;
        result = read_depth_segy(d, s.display, s.path, s.block);
    } else {
        result = create_segy_trace(d, s.display, s.path);
    }
    // The reader's fault is shown while the dialog is still open; a result other than 0 leaves it
    // open, so the user can correct a field and try again.
    if (err_code()) err_warn_clear("Read Trace", ERR_PASS, nullptr, nullptr);
    plat::set_cursor(before);
    if (result == 0) plat::end_dialog(d, 1);
}

void lose_focus(plat::hwnd d, read_trace_state& s, int id) {
    float value = 0;
    // Only checks the start field; the value is not kept here. The interval below is stored, and
    // its lower bound of 0.001 keeps it above zero.
    if (id == RT_START)
        chkfield_float(d, RT_START, -max_magnitude, max_magnitude, s.depth_mode ? "Start depth" : "Start time",
                       &value);
    else if (id == RT_DEPTH_INTERVAL && chkfield_float(d, id, 0.001f, max_magnitude, "Sample interval", &value))
        s.current_interval = value;
}

void command(plat::hwnd d, read_trace_state& s, int id, unsigned code) {
    if (code == plat::en_killfocus) {
        lose_focus(d, s, id);
        return;
    }
    if (code != plat::bn_clicked) return;
    switch (id) {
    case RT_TIME:
        if (plat::is_dlg_button_checked(d, RT_TIME)) time_mode(d, s);
        break;
    case RT_DEPTH:
        if (plat::is_dlg_button_checked(d, RT_DEPTH)) depth_mode(d, s);
        break;
    case RT_FEET:
        if (plat::is_dlg_button_checked(d, RT_FEET)) choose_unit(d, s, 0);
        break;
    case RT_METRES:
        if (plat::is_dlg_button_checked(d, RT_METRES)) choose_unit(d, s, 1);
        break;
    case RT_HELP:
        help_show(d, nullptr, HELP_TOPIC, 0, help_page);
        break;
    case plat::idc_ok:
        press_ok(d, s);
        break;
    case plat::idc_cancel:
        plat::end_dialog(d, -3);
        break;
    default:
        break;
    }
}

// The curve name of the next trace curve of the display.
std::string next_trace_name(plist* curves) {
    // Numbers from the highest instance in use, not from the number of curves, so a gap left by a
    // deleted curve cannot lead to a name already taken: instances 1 and 3 give "(4)SEISMIC TR.".
    int highest = 0;
    for (auto* n = static_cast<curve_node*>(plist_first(curves)); n;
         n = static_cast<curve_node*>(plist_step(PLIST_NEXT, n)))
        if (n->curve && n->curve->type == CURVE_SEISMIC) highest = std::max(highest, n->curve->instance);
    return "(" + std::to_string(highest + 1) + ")SEISMIC TR.";
}

// The file's type and trace count; false with the fault on the stack (or
// shown by the SEG-Y layer).
bool file_counts(const char* reader, const char* path, int32_t* type, int32_t* traces) {
    int32_t samples = 0, interval = 0, bytes = 0, swap = 0;
    const int fh = readsegy(path, type, traces, &samples, &interval, &bytes, &swap);
    // This failure gets its fault from here; the other negative results return without one because
    // the SEG-Y layer has shown them.
    if (fh == SEGY_INVALID_HANDLE) {
        err_set(reader, ERR_INTERNAL, path, nullptr);
        return false;
    }
    if (fh < 0) return false;
    plat::file_layer().close(fh);
    return true;
}

// Called only after a successful read, with the new curve already in the list, since the refit
// works from the display's depth range.
void traces_added(well_display* display, curve_node* node) {
    display->request = TRACES_ADDED;
    display->result = node;
    view_fit_traces(display);
}

std::string filter_list(const char* filter) {
    std::string list(filter ? filter : segy_filter);
    std::replace(list.begin(), list.end(), '|', '\0');
    // A list ends in two NULs: "A|*.a|" has its last bar turned into the first, and this adds the
    // second.
    list.push_back('\0');
    return list;
}

// Stops at one character so that the root "/" survives; "/data//" becomes "/data".
std::string without_trailing_separator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

} // namespace

std::string segy_default_folder() {
    // The earlier build starts in the system folder.
    if constexpr (earlier_build) return plat::system_folder();
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Takes the text before the first colon; with no colon, find gives npos and substr returns the
    // whole value. A value that begins with a colon yields an empty name and falls to the default
    // below.
    std::string first = dirs && *dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
    if (first.empty()) first = "/usr/local/share";
    return without_trailing_separator(first) + "/Holmvetric/Data/Modeling";
}

int put_sys_ini_value(const char* section, const char* key, const char* value) {
    const char* keys[] = {key};
    const char* values[] = {value};
    return READ_CFG(section, keys, values, 1);
}

int segy_file_dialog(const char* key, char* buffer, plat::hwnd parent, const char* section, const char* filter,
                     int save) {
    char folder[1024] = {};
    read_sys_ini_key(section, key, "", folder, sizeof folder);
    const std::string start = without_trailing_separator(*folder ? std::string(folder) : segy_default_folder());
    // The dialog structure holds bare pointers into start and filters, so both must live until the
    // dialog returns.
    const std::string filters = filter_list(filter);
    char title[1024] = {};
    plat::open_file_name ofn;
    ofn.owner = parent;
    ofn.filter = filters.c_str();
    ofn.filter_index = 1;
    ofn.file = buffer;
    ofn.max_file = 1024;
    ofn.file_title = title;
    ofn.max_file_title = sizeof title;
    ofn.initial_dir = start.c_str();
    // Only the folder is required to exist, so an open can return a name with no file behind it;
    // load_segy_trace finds that out through readsegy.
    ofn.flags = plat::ofn_pathmustexist | plat::ofn_hidereadonly | (save ? plat::ofn_overwriteprompt : 0u);
    // Leaves before the key is written, so a cancelled dialog keeps the remembered folder.
    if (!(save ? plat::get_save_file_name(&ofn) : plat::get_open_file_name(&ofn))) return 1;
    char drive[8] = {}, chosen[1024] = {};
    path_split(buffer, drive, chosen, nullptr, nullptr);
    // Drive and folder without the file name; the next dialog with this key starts there.
    put_sys_ini_value(section, key, (std::string(drive) + chosen).c_str());
    return 0;
}

int create_segy_trace(plat::hwnd dialog, well_display* display, const char* path) {
    int32_t type = -1, traces = 0;
    if (!file_counts("create_segy_trace", path, &type, &traces)) return -1;
    read_trace_fields f;
    // A refused field returns before anything on the display has changed.
    if (get_read_trace_fields(dialog, type, traces, false, &f) != 0) return -1;
    curve_node* node = nullptr;
    const std::string name = next_trace_name(display->curves);
    // The start is entered in milliseconds and passed in thousandths of one: 250 becomes 250000.
    // The depth reader below takes its start unscaled.
    const int rc = get_segy_field_traces(display, path, name.c_str(), f.sample_choice, f.first, f.last, f.scalar,
                                         12.0f, 1, f.start * 1000.0f, f.text1, f.text2, &node);
    if (rc == 0) traces_added(display, node);
    return rc;
}

int read_depth_segy(plat::hwnd dialog, well_display* display, const char* path, segy_depth_block block) {
    const char* reader = "read_depth_segy";
    int32_t type = -1, traces = 0;
    if (!file_counts(reader, path, &type, &traces)) return -1;
    read_trace_fields f;
    if (get_read_trace_fields(dialog, type, traces, true, &f) != 0) return -1;
    // What a refused read puts back.
    const float max_before = display->max_depth, min_before = display->min_depth;
    const float datum_before = display->datum_elevation;
    // Set before the read so that the display handed to the reader already carries the datum the
    // user entered.
    display->datum_elevation = f.datum;
    curve_node* node = nullptr;
    const std::string name = next_trace_name(display->curves);
    if (get_segy_field_depth_traces(display, path, name.c_str(), f.sample_choice, f.first, f.last, f.scalar, 12.0f,
                                    1, f.start, f.text1, f.text2, block, &node) != 0) {
        display->datum_elevation = datum_before;
        return -1;
    }
    // A curve without a time copy counts as 0 samples and passes the limit; exactly 35000 passes
    // too, 35001 is refused.
    const int32_t time_samples = node->time_copy ? node->time_copy->sample_count : 0;
    if (time_samples > max_time_samples) {
        char message[1024];
        std::snprintf(message, sizeof message,
                      "The time version of traces has %d samples which exceeds 35000 the maximum allowed.\n\n"
                      "Please specify a larger time sample interval.",
                      time_samples);
        err_warn_clear(reader, ERR_SETTING, message, nullptr);
        // The read has succeeded by now, so refusing it means taking the curve out again and
        // restoring the depth range and datum saved above.
        curve_delete(display->curves, node);
        display->max_depth = max_before;
        display->min_depth = min_before;
        display->datum_elevation = datum_before;
        return -1;
    }
    traces_added(display, node);
    return 0;
}

intptr_t ReadTraceDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    const int filtered = help_dlg_filter(dialog, msg, wparam, lparam, RT_HELP, help_page);
    // A result below 2 is the help filter's final answer to the message; only 2 and up goes on to
    // the dialog's own handling.
    if (filtered < 2) return filtered;
    read_trace_state& s = state();
    switch (msg) {
    case plat::wm_initdialog: {
        auto* display = reinterpret_cast<well_display*>(lparam);
        if (!display || !display->request_path) {
            // Posted, not ended on the spot: the close message arrives after initialisation and
            // ends the dialog with -3.
            plat::post_message(dialog, plat::wm_close, 0, 0);
            return 0;
        }
        // The record is static and still holds the values of the previous dialog.
        s = read_trace_state{};
        s.display = display;
        s.path = display->request_path;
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

int load_segy_trace(plat::hwnd parent, well_display* display) {
    if (!display) return -3;
    display->chosen_cshot_id = display->cshots ? display->cshots->active_id : 0;
    std::unique_ptr<cshot_set> copy;
    // Noted before the dialog runs, so that a working set created meanwhile can be told from one
    // that was there before.
    const bool had_set = display->working_cshot != nullptr;
    if (had_set) undo_backup_cshot(&display->working_cshot, &copy);
    char path[1025] = {};
    int result = -3;
    for (;;) {
        if (segy_file_dialog("IMPORT_PATH", path, parent, "K47", display->filter, 0) != 0) return -3;
        int32_t type, traces, samples, interval, bytes, swap;
        const int fh = readsegy(path, &type, &traces, &samples, &interval, &bytes, &swap);
        if (fh >= 0) {
            // Opened only to prove it is a SEG-Y file; the dialog opens it again by its path.
            // After a refusal the path stays in the buffer as the next proposed name.
            plat::file_layer().close(fh);
            break;
        }
        err_warn_clear("readtrc", ERR_READ, "Not a valid SEGY file", nullptr);
    }
    display->request_path = path;
    result = int(modal_parm_dialog(ReadTraceDlgProc, "READ_TRC_DLG", parent, reinterpret_cast<intptr_t>(display)));
    // The path is a local buffer, so the display must not keep pointing at it after the return.
    display->request_path = nullptr;
    // Changes to the working set last only as long as the dialog, whatever its result: an earlier
    // set is restored from the copy, and one that appeared during the dialog is dropped.
    if (copy) {
        undo_cshot(&display->working_cshot, &copy);
        undo_free_cshot(&copy);
    } else if (!had_set) {
        display->working_cshot.reset();
    }
    return result;
}
