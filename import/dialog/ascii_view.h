// The preview window of the import dialog: the loaded ASCII file in a
// fixed-pitch font, with what the active field of a data-type page points
// at marked in the highlight colours, and the mouse picks that define such
// a field (a line for a line-number section, a run of characters for an
// identifier or a value, a field for a column). It owns the text store.
//
// What stays true:
// - The view takes the place of a frame control of the dialog and keeps the
//   size that frame had; the dialog owns the two scroll bars beside it and
//   moves top_line and left_column through them.
// - At most one descriptor of all pages is active; a pick writes only into
//   it, and only while it stays active. A finished pick clears it.
// - Clicking the view never takes the focus from the page field that made a
//   descriptor active.
#pragma once
#include "import/pages/dt_descriptor.h"
#include "import/dialog/text_store.h"
#include "platform/gdi/gdi.h"

#include <cstdint>

class AsciiView : public text_store {
  public:
    AsciiView();
    ~AsciiView();
    AsciiView(const AsciiView&) = delete;
    AsciiView& operator=(const AsciiView&) = delete;

    // Takes the place of the dialog's frame control `control_id`, with the
    // dialog's scroll bars `vbar_id` (at its right) and `hbar_id` (below).
    bool attach(plat::hwnd dialog, int control_id, int vbar_id, int hbar_id);
    plat::hwnd handle() const { return window_; }

    // Font, metrics, pick and scroll state of a view that shows nothing yet.
    void init_view();
    // Scrolls so that the line and column are in sight; repaints when asked
    // and something moved.
    void ensure_visible(bool repaint, int32_t line, int32_t column);
    // Measures the selected font: character size, visible lines and columns,
    // and the scroll bars' ranges.
    void update_metrics(plat::hdc dc);
    void invalidate();

    // A load that replaces the store also puts the view back to its start:
    // scrolled to the top left, measured again at the next paint.
    bool PreloadAscii();
    // Frees the lines and the view's font.
    void release_text();

    // Scroll position, as the dialog's scroll bars move it.
    uint32_t top_line() const { return top_line_; }
    uint32_t left_column() const { return left_column_; }
    void set_top_line(uint32_t line) { top_line_ = line; }
    void set_left_column(uint32_t column) { left_column_ = column; }
    uint32_t visible_lines() const { return visible_lines_; }
    uint32_t visible_columns() const { return visible_columns_; }
    int32_t char_width() const { return char_width_; }
    int32_t char_height() const { return char_height_; }

    // The field that picks go to and painting marks; the pages set it.
    dt_descriptor* active() const { return active_; }
    void set_active(dt_descriptor* d) { active_ = d; }

    // The pick in progress or just finished; -1 when none.
    int32_t drag_line() const { return drag_line_; }
    int32_t drag_start() const { return drag_start_; }
    int32_t drag_end() const { return drag_end_; }

    const plat::logfont& font_description() const { return font_desc_; }

  private:
    static intptr_t proc(plat::hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam);
    intptr_t handle_message(unsigned msg, uintptr_t wparam, intptr_t lparam);

    void paint();
    void draw_line(plat::hdc dc, uint32_t index, int y);
    // One run of a line, columns from .. to, in the plain or the marked
    // colours on an opaque background.
    void draw_run(plat::hdc dc, std::string_view line, size_t from, size_t to, bool marked, int y);
    bool marked_range(uint32_t index, std::string_view line, size_t& first, size_t& last) const;

    void on_left_down(int x, int y);
    void on_mouse_move(int x, int y);
    void on_left_up(int x, int y);
    void on_right_down(int x, int y);
    void choose_font();

    bool picking() const { return drag_line_ != -1 && drag_end_ == -1; }
    bool can_pick() const { return file_path().size() >= 2 && active_; }
    int32_t column_at(int x) const;
    int32_t delimiters_before(std::string_view line, int32_t column) const;
    void make_font();
    void free_font();
    void set_bar_position(int bar_id, int position);

    plat::hwnd window_ = 0;
    plat::hwnd dialog_ = 0;
    int vbar_id_ = 0, hbar_id_ = 0;

    plat::logfont font_desc_{};
    plat::hfont font_ = nullptr;
    plat::rect client_{};
    int32_t char_height_ = 0, char_width_ = 0;
    uint32_t visible_lines_ = 0, visible_columns_ = 0;
    uint32_t top_line_ = 0, left_column_ = 0;
    bool metrics_ = true;

    int32_t drag_line_ = -1, drag_start_ = -1, drag_end_ = -1;
    // The run a pick in progress shows highlighted, in place of the marks
    // of its line: columns feedback_first_ .. feedback_last_.
    bool feedback_ = false;
    int32_t feedback_first_ = 0, feedback_last_ = 0;

    dt_descriptor* active_ = nullptr;
};
