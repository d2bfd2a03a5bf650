// The preview window: painting, scrolling state, font and mouse picks.
#include "import/dialog/ascii_view.h"

#include "import/pages/dt_column_list.h"

#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu_resources.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "platform/ui/window_extras.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The character column of a byte of a stored line.
size_t column_of(std::string_view line, size_t byte) {
    // A byte past the end is cut to the line's length, so the answer is never more than the
    // character count of the whole line.
    return text_characters(line.substr(0, std::min(byte, line.size())));
}

constexpr const char* view_class = "FenwoldAsciiView";
constexpr int popup_menu_id = 1207;
constexpr int cmd_set_font = 5003;
constexpr int cmd_select_ascii = 1211;

plat::logfont initial_font() {
    plat::logfont lf;
    lf.height = 18;
    lf.width = 0;
    lf.weight = plat::fw_normal;
    lf.out_precision = 3;  // stroke precision
    lf.clip_precision = 18;
    lf.quality = 1;
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", "Fixedsys");
    return lf;
}

} // namespace

AsciiView::AsciiView() : font_desc_(initial_font()) {}

// The window's data is cleared before the window goes, so messages sent while it is destroyed find
// no object in proc and get the default handling.
AsciiView::~AsciiView() {
    free_font();
    if (window_ && plat::is_window(window_)) {
        plat::set_window_data(window_, 0);
        plat::destroy_window(window_);
    }
}

// A second call changes nothing and returns true. The frame's place is read before the frame is
// destroyed, and its control id passes to the view, so the dialog finds the view under the same
// id.
bool AsciiView::attach(plat::hwnd dialog, int control_id, int vbar_id, int hbar_id) {
    if (window_) return true;
    plat::hwnd frame = plat::get_dlg_item(dialog, control_id);
    if (!frame) return false;
    plat::rect r;
    plat::get_window_rect(frame, &r);
    plat::point corner{r.left, r.top};
    // The window rectangle is in screen coordinates, while a child is placed relative to its
    // parent's client area.
    plat::screen_to_client(dialog, &corner);
    plat::register_window_class(view_class, &AsciiView::proc);
    plat::destroy_window(frame);
    // The last argument carries this object to proc, which stores it with the window at wm_create.
    window_ = plat::create_window(view_class, "", plat::ws_child | plat::ws_visible | plat::ws_border,
                                  corner.x, corner.y, r.width(), r.height(), dialog, control_id,
                                  plat::window_instance(dialog), reinterpret_cast<intptr_t>(this));
    if (!window_) return false;
    dialog_ = dialog;
    vbar_id_ = vbar_id;
    hbar_id_ = hbar_id;
    // A click must leave the focus in the page field whose descriptor is being picked.
    plat::set_click_focus(window_, false);
    return true;
}

// Call it after attach, since the client size is read from the window, and this is the only place
// that reads it. The visible counts stay zero until a paint measures the font. The active
// descriptor is dropped, so one set earlier has to be set again.
void AsciiView::init_view() {
    free_font();
    make_font();
    plat::get_client_rect(window_, &client_);
    plat::set_window_cursor(window_, plat::idc_ibeam);
    drag_line_ = drag_start_ = drag_end_ = -1;
    feedback_ = false;
    top_line_ = left_column_ = 0;
    visible_lines_ = visible_columns_ = 0;
    metrics_ = true;
    active_ = nullptr;
}

// Keeps a font that exists. A changed description takes effect only after free_font.
void AsciiView::make_font() {
    if (!font_) font_ = plat::create_font_indirect(&font_desc_);
}

// The handle goes back to null so that a later make_font creates a new font and a second call does
// nothing.
void AsciiView::free_font() {
    if (font_) plat::delete_object(font_);
    font_ = nullptr;
}

// The background need not be erased, because paint fills the whole client area itself.
void AsciiView::invalidate() {
    if (window_) plat::invalidate_rect(window_, nullptr, false);
}

void AsciiView::set_bar_position(int bar_id, int position) {
    plat::set_scroll_pos(plat::get_dlg_item(dialog_, bar_id), plat::sb_ctl, position, true);
}

// A line or column out of sight becomes the last one shown.
void AsciiView::ensure_visible(bool repaint, int32_t line, int32_t column) {
    bool moved = false;
    // Signed 64-bit values keep the subtraction below from wrapping when the line or column is
    // near zero.
    const int64_t lines = visible_lines_, columns = visible_columns_;
    if (line < int64_t(top_line_) || line >= int64_t(top_line_) + lines) {
        top_line_ = uint32_t(std::max<int64_t>(0, int64_t(line) - lines + 1));
        set_bar_position(vbar_id_, int(top_line_));
        moved = true;
    }
    if (column < int64_t(left_column_) || column >= int64_t(left_column_) + columns) {
        left_column_ = uint32_t(std::max<int64_t>(0, int64_t(column) - columns + 1));
        set_bar_position(hbar_id_, int(left_column_));
        moved = true;
    }
    if (moved && repaint) invalidate();
}

// The view's font must already be selected into the device context, as paint does, or another font
// is measured.
void AsciiView::update_metrics(plat::hdc dc) {
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    // At least 1, because both sizes are divisors here and in the mouse code.
    char_height_ = std::max(1, tm.height);
    char_width_ = std::max(1, tm.ave_char_width);
    // Only whole lines count: a client height of 205 with 18-pixel lines gives 11, and the 7
    // pixels left stay blank.
    visible_lines_ = uint32_t(std::max(0, client_.height() / char_height_));
    visible_columns_ = uint32_t(std::max(0, client_.width() / char_width_));
    // The highest position puts the last line at the bottom of the view: 100 lines with 20 visible
    // give 80. The signed difference goes below zero for a text shorter than the view instead of
    // wrapping.
    plat::set_scroll_range(plat::get_dlg_item(dialog_, vbar_id_), plat::sb_ctl, 0,
                           int(int64_t(line_count()) - int64_t(visible_lines_)), false);
    plat::set_scroll_range(plat::get_dlg_item(dialog_, hbar_id_), plat::sb_ctl, 0,
                           int(int64_t(longest_line()) - int64_t(visible_columns_)), false);
    metrics_ = false;
}

// When the store's load returns false, the scroll position and the metrics stay as they were.
bool AsciiView::PreloadAscii() {
    if (!text_store::PreloadAscii()) return false;
    top_line_ = left_column_ = 0;
    visible_lines_ = visible_columns_ = 0;
    metrics_ = true;
    return true;
}

void AsciiView::release_text() {
    text_store::release_text();
    free_font();
}

// ---- painting ----

void AsciiView::paint() {
    plat::paint_struct ps;
    plat::hdc dc = plat::begin_paint(window_, &ps);
    plat::rect all = client_;
    plat::fill_rect(dc, &all, plat::get_stock_object(plat::white_brush));
    // With no file loaded the view is just white, and neither font nor metrics are touched.
    if (!file_path().empty()) {
        make_font();
        plat::hgdiobj old = plat::select_object(dc, font_);
        // Measured here because it needs a device context with the font selected, and before the
        // loop because the loop is bounded by visible_lines_.
        if (metrics_) update_metrics(dc);
        plat::set_bk_mode(dc, plat::bk_opaque);
        for (uint32_t i = top_line_; i < top_line_ + visible_lines_ && i < line_count(); ++i)
            draw_line(dc, i, int((i - top_line_) * uint32_t(char_height_)));
        // The view's font must not stay selected, since free_font may delete it later.
        plat::select_object(dc, old);
    }
    plat::end_paint(window_, &ps);
}

// Columns first..last (included) of line `index` that the active descriptor
// or the pick in progress marks; false when nothing is marked there. The
// view's columns are characters; descriptors hold bytes of the line.
bool AsciiView::marked_range(uint32_t index, std::string_view line, size_t& first,
                             size_t& last) const {
    // The drag in progress wins over the descriptor's own marks, but on its line only; other lines
    // go on to the checks below.
    if (feedback_ && picking() && int32_t(index) == drag_line_) {
        first = size_t(feedback_first_);
        last = size_t(feedback_last_);
        return true;
    }
    const dt_descriptor* d = active_;
    if (!d) return false;
    switch (d->kind) {
    case DT_LINE:
        // A line descriptor holds the line counted from 0, as on_left_up stores it.
        if (!dt_resolved(*d) || int32_t(index) != d->line) return false;
        first = 0;
        last = line.empty() ? 0 : text_characters(line) - 1;
        return !line.empty();
    case DT_IDENT:
    case DT_VALUE:
        // Identifiers and values hold the line counted from 1: a pick on index 4 stores 5, and
        // index 4 matches 5 - 1 here.
        if (!dt_resolved(*d) || int64_t(index) != int64_t(d->line) - 1) return false;
        first = column_of(line, size_t(std::max(0, d->start)));
        // The stored end is the last byte included, so the column after it is found and one taken
        // off: in single-byte text an end of 7 gives 8 - 1 = 7. The maximum keeps the range from
        // turning round when the line is too short.
        last = std::max(first, column_of(line, size_t(std::max(0, d->end)) + 1) - 1);
        return true;
    case DT_COLUMN: {
        // An edge value leaves that side open: from the first line, or to the line count, which is
        // beyond the last index.
        int64_t from = d->line == dt_file_edge ? 0 : d->line;
        int64_t to = d->end == dt_file_edge ? int64_t(line_count()) : d->end;
        if (d->line == dt_unset || d->end == dt_unset || d->start < 0) return false;
        if (int64_t(index) < from || int64_t(index) > to) return false;
        size_t start = 0, end = 0;
        // For a column, d->start is a field number. The field's place is looked up anew in each
        // line and comes back as bytes, with the end not included.
        if (!locate_field(index, start, end, d->start)) return false;
        start = column_of(line, start);
        end = column_of(line, end);
        // A field that starts out of sight leaves the line plain.
        if (start < left_column_ || start >= size_t(left_column_) + visible_columns_) return false;
        if (end <= start) return false;
        first = start;
        last = end - 1;
        return true;
    }
    default:
        return false;
    }
}

void AsciiView::draw_run(plat::hdc dc, std::string_view line, size_t from, size_t to, bool marked,
                          int y) {
    // draw_line relies on this: the parts before and after a mark may be empty.
    if (to <= from) return;
    using namespace plat;
    set_text_color(dc, marked ? get_sys_color(color_highlighttext) : rgb(0, 0, 0));
    set_bk_color(dc, marked ? get_sys_color(color_highlight) : rgb(255, 255, 255));
    // Each character in its own cell of the width picks are measured by, so
    // that what is drawn, what is marked and what a drag picks line up.
    int x = int(from - left_column_) * char_width_;
    // One width for each character, not for each byte; the text handed over below is cut at the
    // bytes where those characters start.
    std::vector<int> cells(to - from, char_width_);
    const size_t first = character_start(line, from), end = character_start(line, to);
    ext_text_out(dc, x, y, line.data() + first, int(end - first), cells.data());
}

void AsciiView::draw_line(plat::hdc dc, uint32_t index, int y) {
    std::string_view line = this->line(index);
    const size_t characters = text_characters(line);
    // A line that ends left of the scroll position draws nothing and keeps the white that paint
    // laid down.
    if (characters <= left_column_) return;
    size_t from = left_column_;
    size_t to = std::min(characters, size_t(left_column_) + visible_columns_);
    size_t first = 0, last = 0;
    if (!marked_range(index, line, first, last) || last < from || first >= to) {
        draw_run(dc, line, from, to, false, y);
        return;
    }
    // The mark is cut to what is in sight. With columns 10 to 89 showing and a mark on 5 to 14,
    // the runs are 10 to 10 (empty), 10 to 15 marked and 15 to 90 plain, each end not included.
    size_t mark_from = std::max(first, from), mark_to = std::min(last + 1, to);
    draw_run(dc, line, from, mark_from, false, y);
    draw_run(dc, line, mark_from, mark_to, true, y);
    draw_run(dc, line, mark_to, to, false, y);
}

// ---- mouse picks ----

int32_t AsciiView::column_at(int x) const {
    // Tested before dividing, since a small negative x would round to column 0. The width is 0
    // until the first paint has measured it. Afterwards x 50 with width 8 and left column 10 gives
    // 6 + 10 = 16.
    if (x < 0 || char_width_ <= 0) return -1;
    return int32_t(x / char_width_) + int32_t(left_column_);
}

// The number of the field a column lies in: the delimiters before it, a run
// of blanks counting once when the blank separates fields.
int32_t AsciiView::delimiters_before(std::string_view line, int32_t column) const {
    char delim = delimiter();
    int32_t count = 0;
    bool in_run = false;
    const size_t end = character_start(line, size_t(std::max(column, 0)));
    // A line read by its TABs: the cell the column lies in, a TAB's blanks
    // with the cell before them, after the empty cells of the line's lead.
    if (delim == ' ' && drag_line_ >= 0 && !tab_stops(uint32_t(drag_line_)).empty()) {
        // The stops are those of the dragged line, so `line` has to be that line, and drag_line_
        // must still be set when a finished pick asks for its field.
        const std::span<const text_drop> stops = tab_stops(uint32_t(drag_line_));
        count = int32_t(empty_cells(uint32_t(drag_line_)).size());
        // Adds one for each TAB whose blanks end at or before the column; a column inside the
        // blanks still belongs to the cell before.
        for (const text_drop& stop : stops)
            count += stop.column + tab_blanks <= end;
        return count;
    }
    for (size_t i = 0; i < end; ++i) {
        bool hit = line[i] == delim;
        // In "a,,b" read by commas, column 3 gives field 2, since each comma counts. In "a  b"
        // read by blanks, column 3 gives 1, since the second blank continues the run.
        if (hit && (delim != ' ' || !in_run)) ++count;
        in_run = hit;
    }
    return count;
}

void AsciiView::on_left_down(int x, int y) {
    if (!can_pick()) return;
    // A pick that ended is forgotten, together with its highlight, before a new one may start.
    if (drag_line_ != -1 && drag_start_ != -1 && drag_end_ != -1) {
        drag_line_ = drag_start_ = drag_end_ = -1;
        feedback_ = false;
        invalidate();
    }
    if (char_height_ <= 0 || y < 0) return;
    int32_t column = column_at(x);
    int64_t line = int64_t(y / char_height_) + top_line_;
    if (line >= int64_t(line_count()) || column < 0) return;
    // A press beyond the line's last character starts nothing, nor does one while a pick is still
    // open.
    if (size_t(column) >= text_characters(this->line(uint32_t(line))) || picking()) return;
    // A line pick always begins at column 0, wherever in the line the press was.
    drag_start_ = active_->kind == DT_LINE ? 0 : column;
    drag_line_ = int32_t(line);
    // The toolkit keeps the pointer's events with this window until the
    // button is released, which is what confining the cursor gave.
}

void AsciiView::on_mouse_move(int x, int) {
    if (!active_ || !picking()) return;
    std::string_view line = this->line(uint32_t(drag_line_));
    const size_t characters = text_characters(line);
    int32_t column = column_at(x);
    // Off the line's text the last feedback simply stays; on_left_up instead moves such a position
    // to the nearest character.
    if (column < 0 || size_t(column) >= characters) return;
    dt_descriptor& d = *active_;
    // A column pick shows only the field number in its control, without a highlighted run.
    if (d.kind != DT_COLUMN) {
        feedback_ = false;
        invalidate();
    }
    if (!d.control || !plat::is_window(d.control)) return;
    switch (d.kind) {
    case DT_LINE:
        plat::set_window_text(d.control, std::to_string(long(drag_line_) + 1).c_str());
        feedback_ = true;
        feedback_first_ = int32_t(left_column_);
        feedback_last_ = int32_t(std::min(characters, size_t(left_column_) + visible_columns_)) - 1;
        break;
    case DT_COLUMN:
        dt_show_column(d.control, delimiters_before(line, column));
        break;
    case DT_IDENT:
    case DT_VALUE: {
        // The drag may run leftwards, so the two ends are put in order.
        int32_t first = std::min(drag_start_, column), last = std::max(drag_start_, column);
        const size_t start = character_start(line, size_t(first));
        // The text runs up to the start of the character after the last one, which takes in all
        // bytes of the last.
        std::string text(line.substr(start, character_start(line, size_t(last) + 1) - start));
        plat::set_window_text(d.control, text.c_str());
        feedback_ = true;
        feedback_first_ = first;
        feedback_last_ = std::min(last, first + int32_t(visible_columns_) - 1);
        break;
    }
    default:
        break;
    }
    invalidate();
}

// Finishes the pick: writes it into the active descriptor, drops that descriptor and moves the
// focus on.
void AsciiView::on_left_up(int x, int) {
    if (!can_pick()) return;
    if (!picking()) {
        drag_line_ = drag_start_ = drag_end_ = -1;
        feedback_ = false;
        return;
    }
    std::string_view line = this->line(uint32_t(drag_line_));
    // A release left of the window counts as the first column in sight, and one past the text as
    // the last character.
    int32_t column = column_at(std::max(0, x));
    int32_t last_char = int32_t(text_characters(line)) - 1;
    if (column > last_char) column = last_char;
    feedback_ = false;
    // Setting the end is what makes picking() false.
    drag_end_ = column;
    dt_descriptor& d = *active_;
    // Without a next control the descriptor is not written and stays active, so another pick can
    // follow.
    if (!d.next_control) {
        invalidate();
        return;
    }
    int32_t first = std::min(drag_start_, drag_end_), last = std::max(drag_start_, drag_end_);
    switch (d.kind) {
    case DT_LINE:
        if (d.control) plat::set_window_text(d.control, std::to_string(long(drag_line_) + 1).c_str());
        // The index is stored from 0 although the control shows it from 1: index 4 reads "5".
        // Start and end are character columns here, not bytes.
        d.line = drag_line_;
        d.start = first;
        d.end = last;
        break;
    case DT_COLUMN: {
        int32_t field = delimiters_before(line, column);
        if (d.control) dt_show_column(d.control, field);
        // Only the field is set; the descriptor's first and last line keep their values.
        d.start = field;
        break;
    }
    case DT_IDENT:
    case DT_VALUE:
        // The bytes of the characters picked: the first's first, the last's last.
        d.line = drag_line_ + 1;
        d.start = int32_t(character_start(line, size_t(first)));
        // Picking characters 3 to 7 of single-byte text stores 3 and 8 - 1 = 7, the inclusive end
        // that marked_range expects.
        d.end = int32_t(character_start(line, size_t(last) + 1)) - 1;
        break;
    default:
        break;
    }
    // Cleared before the focus moves, so that a descriptor made active by the control receiving
    // the focus is not wiped.
    active_ = nullptr;
    invalidate();
    plat::set_focus(d.next_control);
}

void AsciiView::on_right_down(int x, int y) {
    plat::hmenu menu = plat::load_popup_menu(plat::window_instance(dialog_), popup_menu_id, 0);
    if (!menu) {
        plat::message_box(window_, "could not attach popup-menu", "User Defined ASCII",
                          plat::mb_ok | plat::mb_iconinformation);
        return;
    }
    plat::point at{x, y};
    plat::client_to_screen(window_, &at);
    // The view is the menu's owner, so the choice comes back to handle_message as wm_command.
    plat::track_popup_menu(menu, plat::tpm_leftbutton, at.x, at.y, window_);
    plat::destroy_menu(menu);
}

void AsciiView::choose_font() {
    // The dialog works on a copy, so cancelling leaves the description and the font alone.
    plat::logfont chosen = font_desc_;
    plat::choose_font_params params;
    params.owner = window_;
    params.font = &chosen;
    // Fixed-pitch fonts only, because drawing and picks use one width for all characters.
    params.flags = plat::cf_screenfonts | plat::cf_fixedpitchonly | plat::cf_initlogfontstruct |
                   plat::cf_forcefontexist;
    if (!plat::choose_font(&params)) return;
    font_desc_ = chosen;
    free_font();
    make_font();
    // The new font's sizes are taken at the next paint, along with the visible counts and scroll
    // ranges.
    metrics_ = true;
    invalidate();
}

// ---- messages ----

intptr_t AsciiView::proc(plat::hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == plat::wm_create) {
        const auto* cp = reinterpret_cast<const plat::create_params*>(lparam);
        plat::set_window_data(window, cp ? cp->param : 0);
        return 0;
    }
    auto* self = reinterpret_cast<AsciiView*>(plat::get_window_data(window));
    // No object is stored before wm_create, nor once the destructor has cleared it.
    if (!self) return plat::def_window_proc(window, msg, wparam, lparam);
    return self->handle_message(msg, wparam, lparam);
}

intptr_t AsciiView::handle_message(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    using namespace plat;
    int x = lparam_x(lparam), y = lparam_y(lparam);
    switch (msg) {
    case wm_erasebkgnd:
        return 1; // painting covers the whole window
    case wm_paint:
        paint();
        return 0;
    case wm_lbuttondown:
        on_left_down(x, y);
        return 0;
    case wm_mousemove:
        // Left button alone: with Shift or Ctrl also held the value differs and the feedback
        // stands still, while the release still ends the pick.
        if (wparam == mk_lbutton) on_mouse_move(x, y);
        return 0;
    case wm_lbuttonup:
        on_left_up(x, y);
        return 0;
    case wm_rbuttondown:
        on_right_down(x, y);
        return 0;
    case wm_command:
        if (loword(wparam) == cmd_set_font) {
            choose_font();
        } else if (loword(wparam) == cmd_select_ascii) {
            // Passed on as if a button of the dialog with this id had been clicked.
            send_message(dialog_, wm_command, make_wparam(cmd_select_ascii, bn_clicked), 0);
        }
        return 0;
    case wm_destroy:
        // The window can also go with its dialog. Forgetting the handle keeps the destructor and
        // invalidate from using it.
        window_ = 0;
        return 0;
    default:
        return def_window_proc(window_, msg, wparam, lparam);
    }
}
