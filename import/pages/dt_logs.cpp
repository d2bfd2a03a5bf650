// The logs page: depth modes, sampling parameters and the curve
// cross-reference.
#include "import/pages/dt_logs.h"

#include "import/pages/dt_pages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int sampling_read_size = 35; // at most 34 characters of an edit are read

// The edit's value when its text starts with a number.
bool read_number(plat::hwnd page, int id, float& value, bool& empty) {
    char text[sampling_read_size] = "";
    plat::get_dlg_item_text(page, id, text, sizeof text);
    empty = text[0] == '\0';
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return false;
    value = float(v);
    return true;
}

} // namespace

DTlogs::DTlogs(AsciiView& view) : dt_page(dt_layout(TAB_LOGS), view) {}

DTlogs::~DTlogs() = default;

bool DTlogs::on_init_dialog() {
    bool result = dt_page::on_init_dialog();
    xref_.reset();
    return result;
}

// The curve type list lives in the user folder.
void DTlogs::set_user_folder(const char* folder) {
    xref_.type_folder = folder;
}

void DTlogs::reset_page() {
    dt_page::reset_page();
    // Back in column mode: the radios, the depth column list and the
    // parameter edits always agree.
    set_depth_mode(1);
    plat::send_dlg_item_message(handle(), LOGS_DEPTH_COLUMN, plat::cb_setcursel, uintptr_t(-1), 0);
}

void DTlogs::set_depth_mode(int32_t mode) {
    depth_mode_ = mode;
    plat::check_radio_button(handle(), LOGS_COLUMN_MODE, LOGS_PARAMETER_MODE,
                             mode ? LOGS_COLUMN_MODE : LOGS_PARAMETER_MODE);
    for (int id : {LOGS_START_DEPTH_LABEL, LOGS_INTERVAL_LABEL, LOGS_INTERVAL, LOGS_START_DEPTH})
        plat::enable_window(item(id), mode == 0);
    plat::enable_window(item(LOGS_DEPTH_COLUMN), mode != 0);
}

bool DTlogs::on_command(int id, unsigned code, plat::hwnd control) {
    if (code == plat::bn_clicked) {
        switch (id) {
        case LOGS_COLUMN_MODE:
            if (depth_mode_ == 0) set_depth_mode(1);
            return true;
        case LOGS_PARAMETER_MODE:
            if (depth_mode_ == 1) set_depth_mode(0);
            return true;
        case LOGS_XREF:
            OnXref();
            return true;
        default:
            break;
        }
    }
    return dt_page::on_command(id, code, control);
}

// In parameter mode the column list follows the section but no depth column
// is chosen: the depth descriptor keeps the section's lines, not a field.
void DTlogs::on_field_leave(int id) {
    dt_page::on_field_leave(id);
    const bool section_edit = id == LOGS_START_EDIT || id == LOGS_END_EDIT;
    if (depth_mode_ != 0 || !section_edit) return;
    descriptors()[logs_depth_descriptor].start = dt_unset;
    plat::send_dlg_item_message(handle(), LOGS_DEPTH_COLUMN, plat::cb_setcursel, uintptr_t(-1), 0);
}

bool DTlogs::fill_gaps() const {
    return plat::is_dlg_button_checked(handle(), LOGS_FILL_GAPS) == plat::bst_checked;
}

int DTlogs::read_sampling_params(float& start_depth, float& sample_interval,
                                 float& resample_step) const {
    int result = 0;
    bool empty = false;
    const bool interval_ok = read_number(handle(), LOGS_INTERVAL, sample_interval, empty);
    if (!interval_ok) result |= SAMPLING_BAD_INTERVAL;
    if (!read_number(handle(), LOGS_RESAMPLE, resample_step, empty)) {
        if (empty && interval_ok)
            resample_step = sample_interval;
        else
            result |= SAMPLING_BAD_RESAMPLE;
    }
    if (!read_number(handle(), LOGS_START_DEPTH, start_depth, empty)) result |= SAMPLING_BAD_START;
    return result;
}

void DTlogs::OnXref() {
    if (xref_.is_open()) return;
    const std::vector<dt_descriptor>& d = descriptors();
    // A section whose ends are not both known has no columns yet, whatever
    // the lists still show from the section before.
    if (field_count() <= 0 || !dt_resolved(d[0]) || !dt_resolved(d[1])) {
        show_box("Please select your Data Section before\nCross Referencing curves",
                 plat::mb_iconinformation);
        return;
    }
    const int32_t depth_field = d[logs_depth_descriptor].start;
    if (depth_mode_ == 1 && depth_field < 0) {
        show_box("Please select your Depth Values Column before\nCross Referencing curves",
                 plat::mb_iconinformation);
        return;
    }
    if (field_count() > xref_column_limit) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "A line of the data section holds %ld columns.\nAt most %ld columns "
                      "can be cross referenced.",
                      long(field_count()), long(xref_column_limit));
        show_box(text, plat::mb_iconwarning);
        return;
    }
    xref_.column_count = field_count();
    xref_.depth_column = depth_mode_ == 1 ? depth_field : -1;
    xref_.unit_system = kb_units_;
    xref_.create(handle());
}
