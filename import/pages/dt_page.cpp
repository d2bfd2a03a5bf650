// The common handlers of the data-type pages: fields entered, typed and
// left, section choices, column lists, template filling.
#include "import/pages/dt_page.h"

#include "import/pages/dt_column_list.h"

#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Runs a data-type page from its layout table: each field row has a descriptor at the same index,
// and on_command turns control notifications into changes of those descriptors. Entering a field
// makes its descriptor the preview's active one, typing in a section edit unsets it, and leaving
// that edit resolves it against the loaded text. On a page with a section, descriptors 0 and 1 are
// its start and end, and the columns copy their lines from these. A template takes another way in,
// apply_section, which fills everything at once. The flags quiet_, busy_ and refusal_pending_ keep
// the handlers from answering changes the page makes itself.
constexpr const char* box_caption = "User Defined ASCII";
constexpr const char* line_number_text = "A Line Number is the number of a line of the file: type it in digits.";

// A whole number, blanks around it allowed, in *n; false for any other text.
bool whole_number(const std::string& text, long* n) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    char* end = nullptr;
    // strtol sets errno on an overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    *n = std::strtol(text.c_str() + first, &end, 10);
    if (end == text.c_str() + first || errno == ERANGE) return false;
    // Only blanks may follow the digits: "12 " passes, while "12a" leaves "a" behind and is
    // refused.
    return std::string_view(end).find_first_not_of(" \t") == std::string_view::npos;
}

constexpr int ident_read_limit = 256; // at most 255 characters of an edit are read

// The order is fixed: on_section_choice compares the selected index with DT_CHOICE_EDGE,
// DT_CHOICE_IDENT and DT_CHOICE_LINE, in both lists alike.
const char* const start_entries[] = {"Beginning Of File", "Identifier", "Line Number"};
const char* const end_entries[] = {"End of File", "Identifier", "Line Number"};

void fill_combo(plat::hwnd dialog, int id, std::span<const char* const> items) {
    // Emptied first, so that filling a list a second time does not double its entries.
    plat::send_dlg_item_message(dialog, id, plat::cb_resetcontent, 0, 0);
    for (const char* item : items)
        plat::send_dlg_item_message(dialog, id, plat::cb_addstring, 0,
                                    reinterpret_cast<intptr_t>(item));
}

std::string edit_text(plat::hwnd dialog, int id) {
    char buffer[ident_read_limit] = "";
    plat::get_dlg_item_text(dialog, id, buffer, sizeof buffer);
    return buffer;
}

} // namespace

dt_page::dt_page(const dt_page_layout& layout, AsciiView& view)
    : dialog_base(layout.template_id), layout_(layout), view_(view),
      choice_values_(layout.choices.size(), -1) {
    for (const dt_datum_field& d : layout.datums)
        datum_values_.push_back(d.initial);
    datum_follows_kb_.assign(layout.datums.size(), 0);
    // The controls are 0 here because the window does not exist yet; reset_page puts the real
    // handles in. The view is given pointers to these elements, so the table must not grow or
    // shrink afterwards.
    for (const dt_field_row& f : layout.fields)
        desc_.push_back(dt_make(f.key, 0, 0, f.kind));
}

dt_page::~dt_page() {
    // The preview must not keep pointing into this page's table.
    for (dt_descriptor& d : desc_)
        if (view_.active() == &d) view_.set_active(nullptr);
}

// Relies on desc_ having the order of layout_.fields. Null means the control has no field row,
// which on_command uses to tell fields from other controls.
dt_descriptor* dt_page::descriptor_of(int control_id) {
    for (size_t i = 0; i < layout_.fields.size(); ++i)
        if (layout_.fields[i].control == control_id) return &desc_[i];
    return nullptr;
}

float* dt_page::datum_of(int edit) {
    for (size_t i = 0; i < layout_.datums.size(); ++i)
        if (layout_.datums[i].edit == edit) return &datum_values_[i];
    return nullptr;
}

int32_t* dt_page::choice_of(int combo) {
    for (size_t i = 0; i < layout_.choices.size(); ++i)
        if (layout_.choices[i].combo == combo) return &choice_values_[i];
    return nullptr;
}

bool dt_page::imported() const {
    return layout_.import_box && plat::is_dlg_button_checked(handle(), layout_.import_box) != 0;
}

void dt_page::set_imported(bool on) {
    if (layout_.import_box)
        plat::check_dlg_button(handle(), layout_.import_box, on ? plat::bst_checked : plat::bst_unchecked);
}

// ---- set-up ----

bool dt_page::on_init_dialog() {
    // The lists need their entries before reset_page, which selects entries in them through
    // update_data.
    fill_choice_lists();
    reset_page();
    busy_ = 0;
    return false; // a page never takes the focus from the dialog
}

void dt_page::fill_choice_lists() {
    if (has_section()) {
        fill_combo(handle(), layout_.start_combo, start_entries);
        fill_combo(handle(), layout_.end_combo, end_entries);
    }
    for (const dt_choice_list& c : layout_.choices)
        fill_combo(handle(), c.combo, c.items);
}

// Works in both directions: saving reads the controls into the members, otherwise the members are
// shown in the controls.
void dt_page::do_data_exchange(plat::data_exchange& dx) {
    if (has_section()) {
        plat::ddx_cb_index(dx, layout_.start_combo, start_choice_);
        plat::ddx_cb_index(dx, layout_.end_combo, end_choice_);
    }
    for (size_t i = 0; i < layout_.choices.size(); ++i)
        plat::ddx_cb_index(dx, layout_.choices[i].combo, choice_values_[i]);
    for (size_t i = 0; i < layout_.datums.size(); ++i) {
        // A value out of range is refused and the member keeps its own.
        const dt_datum_field& d = layout_.datums[i];
        // The exchange works on a copy, so a refused number never reaches datum_values_.
        float value = datum_values_[i];
        plat::ddx_text(dx, d.edit, value);
        plat::ddv_min_max(dx, value, d.minimum, d.maximum);
        if (!dx.saving() || dx.failed()) continue;
        // The edit shows a value to six digits: reading it back gives the
        // value itself, or one as near as that.
        const float shown = std::fabs(value - datum_values_[i]);
        if (shown > 1e-6f * std::max(1.0f, std::fabs(datum_values_[i])))
            datum_follows_kb_[i] = 0;
        datum_values_[i] = value;
    }
}

// Puts fields, section and choice lists back to their start. Datums keep their values, since the
// KB or the user may have set them; reset_datums is the call for those.
void dt_page::reset_page() {
    for (size_t i = 0; i < layout_.fields.size(); ++i) {
        const dt_field_row& f = layout_.fields[i];
        // The view lets go before the record is overwritten, or it would go on showing a field
        // whose positions are gone.
        if (view_.active() == &desc_[i]) view_.set_active(nullptr);
        desc_[i] = dt_make(f.key, item(f.control), item(f.next), f.kind);
    }
    start_choice_ = end_choice_ = -1;
    refused_ident_[0].clear();
    refused_ident_[1].clear();
    // Here 0 selects the first entry of each choice list, while the section choices above go to
    // -1, no selection.
    std::fill(choice_values_.begin(), choice_values_.end(), 0);
    if (has_section()) {
        set_edit_quietly(layout_.start_edit, "", false);
        set_edit_quietly(layout_.end_edit, "", false);
    }
    // Runs over the remade descriptors, whose control handles are now filled in. A wparam of -1
    // clears the selection of a combo box.
    for (const dt_descriptor& d : desc_)
        if (is_column(d) && d.control) plat::send_message(d.control, plat::cb_setcursel, uintptr_t(-1), 0);
    update_data(false);
}

void dt_page::reset_datums() {
    for (size_t i = 0; i < layout_.datums.size(); ++i) {
        datum_values_[i] = layout_.datums[i].initial;
        // With the mark cleared, take_kb fills this datum again only if its initial value is
        // dt_datum_unset.
        datum_follows_kb_[i] = 0;
    }
    update_data(false);
}

// Offers the KB to each datum. One that is unset takes it, and one that took an earlier KB follows
// the new one; a value from elsewhere stays. For example, an unset datum takes 100 and moves to
// 120 when the KB does, but once the user has typed 90 it stays at 90.
void dt_page::take_kb(float kb, int32_t kb_units) {
    bool changed = false;
    for (size_t i = 0; i < layout_.datums.size(); ++i) {
        const bool moved_kb = datum_follows_kb_[i] && datum_values_[i] != kb;
        if (datum_values_[i] != dt_datum_unset && !moved_kb) continue;
        datum_values_[i] = kb;
        datum_follows_kb_[i] = 1;
        // A units_combo of 0 means the datum has no units of its own; otherwise the choice list
        // with that control takes the KB's units along with the value.
        for (size_t c = 0; c < layout_.choices.size(); ++c)
            if (layout_.datums[i].units_combo && layout_.choices[c].combo == layout_.datums[i].units_combo)
                choice_values_[c] = kb_units;
        changed = true;
    }
    if (changed) update_data(false);
}

// ---- helpers ----

void dt_page::set_edit_quietly(int id, const char* text, bool enable) {
    // Setting the text sends en_change before the call returns, and on_command would take that for
    // typing and unset the descriptor. The flag therefore needs to stand only around this call.
    quiet_ = true;
    plat::set_dlg_item_text(handle(), id, text);
    quiet_ = false;
    plat::enable_window(item(id), enable);
}

bool dt_page::read_controls() {
    // While a refused value waits to get the focus back, further focus changes call here again.
    // Reading then would refuse the same value a second time, so nothing is read until window_proc
    // clears the flag.
    if (refusal_pending_) return false;
    plat::data_exchange dx(handle(), true);
    do_data_exchange(dx);
    if (dx.failed()) refusal_pending_ = true;
    return !dx.failed();
}

intptr_t dt_page::window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    // F1 on a page asks for the import dialog's help.
    if (msg == plat::wm_help) return plat::send_message(plat::get_parent(handle()), msg, wparam, lparam);
    // The base class handles the message first: notifications sent while the focus moves back must
    // still find refusal_pending_ set.
    intptr_t result = dialog_base::window_proc(msg, wparam, lparam);
    // The refused control has the focus back.
    if (msg == plat::wm_focus_later) refusal_pending_ = false;
    return result;
}

// The focus leaves a field for the dialog's Close button, or because the
// dialog is ending: a slip in the field is then no longer worth a box.
bool dt_page::leaving_the_dialog() const {
    const plat::hwnd dialog = plat::get_parent(handle());
    const plat::hwnd to = plat::get_focus();
    return plat::dialog_ending(dialog) || (to && to == plat::get_dlg_item(dialog, plat::idc_cancel));
}

void dt_page::show_box(const char* text, unsigned icon) {
    plat::message_box(handle(), text, box_caption, plat::mb_ok | icon);
}

void dt_page::activate(dt_descriptor* d) {
    view_.set_active(d);
    // The preview needs the page's delimiter to split lines into fields, so a column brings it
    // along; other kinds mark plain positions.
    if (d && is_column(*d)) view_.set_delimiter(delimiter_);
}

void dt_page::release_if_active(dt_descriptor* d) {
    // Does nothing when another descriptor is active by now, so a field left late cannot switch
    // off its successor.
    if (d && view_.active() == d) {
        view_.set_active(nullptr);
        view_.invalidate();
    }
}

int32_t dt_page::first_data_line() const {
    return desc_.empty() ? dt_unset : desc_[0].line;
}

int32_t dt_page::last_data_line() const {
    if (desc_.size() < 2) return dt_unset;
    const dt_descriptor& end = desc_[1];
    if (end.line == dt_unset || end.line == dt_file_edge) return end.line;
    // An identifier ends the section on the line before its own line.
    if (end.kind == DT_IDENT) return std::max(end.line - 2, 0);
    return end.line;
}

// The delimiter of the section's first data line (of the first line of
// more than one field, when that line has one only), and the most fields a
// line of the section holds by it, when that line exists; otherwise both
// stay as they were. A column that only later lines hold is a column too.
void dt_page::take_delimiter_from(int32_t line) {
    int32_t first = line == dt_file_edge ? 0 : line;
    if (first < 0 || uint32_t(first) >= view_.line_count()) return;
    const int32_t end = last_data_line();
    // An end at the file's edge means the last line of the file. With an end that is unset or lies
    // before the start, the first line alone is looked at.
    const uint32_t last = end == dt_file_edge ? view_.line_count() - 1
                          : end == dt_unset || end < first ? uint32_t(first)
                                                           : uint32_t(end);
    int32_t count = 0;
    delimiter_ = view_.line_delimiter(uint32_t(first), count);
    // A '\r' is the answer for a line with one field only. The search goes on through the section
    // until a line gives another delimiter; if none does, '\r' stays.
    for (uint32_t l = uint32_t(first) + 1; delimiter_ == '\r' && l <= last; ++l)
        if (!view_.line(l).empty()) {
            const char next = view_.line_delimiter(l, count);
            if (next != '\r') delimiter_ = next;
        }
    // Counted over the whole section: lines of 3, 5 and 4 fields give 5, so the lists offer the
    // fifth column too.
    field_count_ = view_.most_fields(delimiter_, uint32_t(first), last);
}

void dt_page::fill_column_lists() {
    for (const dt_descriptor& d : desc_)
        if (is_column(d) && d.control) dt_fill_column_list(d.control, field_count_);
}

void dt_page::rebuild_columns(bool reset_fields) {
    // With the start not resolved, the delimiter and the field count stay as they were and the
    // lists are filled from those.
    if (dt_resolved(desc_[0])) take_delimiter_from(desc_[0].line);
    fill_column_lists();
    int32_t last = last_data_line();
    for (dt_descriptor& d : desc_) {
        if (!is_column(d)) continue;
        // A chosen field survives a change of the section unless a reset is asked for. A column
        // that was unset, as after a new section choice, starts at field 0.
        bool keep = !reset_fields && d.start != dt_unset && d.line != dt_unset;
        if (!keep) d.start = 0;
        if (d.control) dt_show_column(d.control, d.start);
        // Copied even when the start is unset: the column's line is then unset as well, and the
        // next rebuild puts its field back to 0.
        d.line = desc_[0].line;
        d.end = last;
    }
}

// ---- handlers ----

bool dt_page::on_command(int id, unsigned code, plat::hwnd) {
    // apply_section changes controls while busy_ is set, and their notifications must not be
    // handled as the user's.
    if (busy_) return false;
    const bool section_edit = has_section() && (id == layout_.start_edit || id == layout_.end_edit);
    dt_descriptor* d = descriptor_of(id);
    switch (code) {
    case plat::en_setfocus:
        // Columns are left out here because their combo boxes send cbn_ codes, handled further
        // down.
        if (section_edit || (d && !is_column(*d))) on_field_enter(id);
        return section_edit || d;
    case plat::en_change:
        if (section_edit && !quiet_) on_field_change(id);
        return section_edit;
    case plat::en_killfocus:
        // A field left for the way out is not judged: the user is going.
        if ((section_edit || (d && !is_column(*d))) && !leaving_the_dialog()) on_field_leave(id);
        return section_edit || d;
    default:
        break;
    }
    if (has_section() && (id == layout_.start_combo || id == layout_.end_combo)) {
        if (code == plat::cbn_selchange) on_section_choice(id == layout_.start_combo);
        return code == plat::cbn_selchange;
    }
    if (d && is_column(*d)) {
        // A field past the list's entries is typed.
        const bool chosen = code == plat::cbn_selchange || code == plat::cbn_editchange;
        if (chosen) on_column_choice(id);
        if (code == plat::cbn_setfocus) on_column_enter(id);
        return chosen || code == plat::cbn_setfocus;
    }
    return false;
}

void dt_page::on_field_enter(int id) {
    dt_descriptor* d = id == layout_.start_edit ? &desc_[0]
                       : id == layout_.end_edit ? &desc_[1]
                                              : descriptor_of(id);
    if (!d) return;
    activate(d);
    if (dt_resolved(*d)) {
        if (d->kind == DT_LINE)
            view_.ensure_visible(false, d->line + 1, d->start);
        else if (d == &desc_[0] && d->kind == DT_IDENT)
            view_.ensure_visible(false, d->line - 1, d->start);
        else
            view_.ensure_visible(false, d->line, d->start);
    }
    view_.invalidate();
}

void dt_page::on_field_change(int id) {
    read_controls();
    dt_descriptor& d = id == layout_.start_edit ? desc_[0] : desc_[1];
    // Only the first keystroke after a resolved position gets past this; later ones find the
    // descriptor unset already.
    if (!dt_resolved(d)) return;
    // The position belonged to the old text. Unsetting all three values is what makes
    // on_field_leave look up the new text.
    dt_unresolve(d);
    activate(&d);
    view_.invalidate();
}

void dt_page::on_field_leave(int id) {
    // Comes before the section test below, so values typed on a page without a section are taken
    // too.
    read_controls();
    const bool start = id == layout_.start_edit;
    const bool end = has_section() && id == layout_.end_edit;
    dt_descriptor* d = start ? &desc_[0] : end ? &desc_[1] : descriptor_of(id);
    if (!d || !has_section()) return; // a page without a section keeps its field active
    if (start || end) {
        std::string text = edit_text(handle(), id);
        // Text whose position is already known, from a pick or an earlier leave, is not looked up
        // again.
        bool unset = d->line == dt_unset && d->start == dt_unset && d->end == dt_unset;
        if (unset && !text.empty()) {
            if (d->kind == DT_IDENT) {
                if (!view_.find_identifier(text, d->line, d->start, d->end)) {
                    // The search is given the descriptor's own members, so after a failure they
                    // are set back to unset rather than trusted.
                    dt_unresolve(*d);
                    // The same text left again is the same slip: said once,
                    // and the user may go on elsewhere.
                    std::string& refused = refused_ident_[start ? 0 : 1];
                    if (refused == text) return;
                    refused = text;
                    show_box(start ? layout_.start_missing_text : layout_.end_missing_text,
                             plat::mb_iconinformation);
                    // The focus is still on its way to another control while this notification
                    // runs, so it is called back afterwards.
                    focus_later(id, true);
                    return; // the field stays active
                }
                refused_ident_[start ? 0 : 1].clear(); // a slip again is a new one
            } else if (d->kind == DT_LINE) {
                long n = 0;
                if (!whole_number(text, &n)) {
                    // Text that is no number would count as line 1, and the
                    // section would then start or end on the wrong line.
                    show_box(line_number_text, plat::mb_iconinformation);
                    focus_later(id, true);
                    return; // the field stays active
                }
                long last = long(view_.line_count()) - 1;
                // Typed numbers count from 1 and stored lines from 0, held within the file: with
                // 100 lines, "1" gives 0, "0" also gives 0 and "500" gives 99.
                d->line = int32_t(std::max(0L, std::min(n - 1, last)));
                // The values must differ from -1, or dt_resolved would take the line as unset.
                d->start = d->end = 0;
            }
        }
        // Leaving the start edit rebuilds the columns only when the end is known, since their
        // extent depends on both. Chosen fields are dropped only on leaving the end edit, and only
        // if the layout asks for it.
        if (end || dt_resolved(desc_[1])) rebuild_columns(end && layout_.reset_columns_after_end);
    }
    // Reached only when the text was accepted or nothing had to be looked up; the refusals above
    // return early and keep the field active.
    release_if_active(d);
}

void dt_page::on_section_choice(bool start) {
    read_controls();
    int32_t choice = start ? start_choice_ : end_choice_;
    int edit = start ? layout_.start_edit : layout_.end_edit;
    dt_descriptor& d = start ? desc_[0] : desc_[1];
    if (view_.active() == &d) view_.set_active(nullptr);
    if (choice == DT_CHOICE_EDGE) {
        set_edit_quietly(edit, "", false);
        d.kind = DT_BOF_EOF;
        // The edge value -2 differs from dt_unset, so this end counts as resolved without any text
        // in its edit.
        d.line = d.start = d.end = dt_file_edge;
        if (start) {
            for (dt_descriptor& c : desc_)
                if (is_column(c)) c.line = dt_file_edge;
            // With no end chosen yet the section has no extent, and the column lists wait until
            // the end is set.
            if (desc_[1].line == dt_unset) return;
            take_delimiter_from(0);
        } else {
            for (dt_descriptor& c : desc_)
                if (is_column(c)) {
                    c.end = dt_file_edge;
                    c.line = desc_[0].line;
                }
            take_delimiter_from(desc_[0].line < 0 ? 0 : desc_[0].line);
        }
        fill_column_lists();
        for (dt_descriptor& c : desc_)
            if (is_column(c)) {
                // The delimiter may have changed, so an old field number need not mean the same
                // data; each column goes back to the first field.
                c.start = 0;
                if (c.control) plat::send_message(c.control, plat::cb_setcursel, 0, 0);
            }
        return;
    }
    // No selection (-1) leaves the descriptor and the columns as they are.
    if (choice != DT_CHOICE_IDENT && choice != DT_CHOICE_LINE) return;
    d.kind = choice == DT_CHOICE_IDENT ? DT_IDENT : DT_LINE;
    set_edit_quietly(edit, "", true);
    dt_unresolve(d);
    // The section is open again until the new end is typed, so the columns lose their line, field
    // and list entries. rebuild_columns fills them once the edit is left.
    for (dt_descriptor& c : desc_) {
        if (!is_column(c)) continue;
        c.line = c.start = dt_unset;
        if (c.control) plat::send_message(c.control, plat::cb_resetcontent, 0, 0);
    }
}

void dt_page::on_column_choice(int id) {
    dt_descriptor* d = descriptor_of(id);
    if (!d) return;
    int32_t chosen = dt_shown_column(d->control, field_count_);
    d->start = chosen;
    // The choice is stored in either case, but the preview marks the column only when a field is
    // chosen and the section's end is known.
    if (chosen < 0 || d->end == dt_unset) return;
    activate(d);
    view_.invalidate();
}

void dt_page::on_column_enter(int id) {
    dt_descriptor* d = descriptor_of(id);
    if (!d || d->start == dt_unset || d->end == dt_unset) return;
    activate(d);
    int32_t chosen = dt_shown_column(d->control, field_count_);
    if (chosen < 0) return;
    int32_t bad = 0;
    int32_t last = d->end == dt_file_edge ? dt_file_edge : d->end + 1;
    if (view_.check_column(chosen, bad, d->line, last)) {
        view_.invalidate();
        return;
    }
    focus_later(layout_.start_combo, false);
    // A negative line means the check could name no single line, so the message speaks of the
    // whole section.
    if (bad < 0) {
        show_box("Your Start/End data section has NOT been defined correctly!", plat::mb_iconwarning);
        return;
    }
    // Lines are shown counting from 1: a bad line of 41 is reported as 42.
    std::string text = "WARNING:\n   Line:" + std::to_string(long(bad) + 1) +
                       "\nDoes not conform to your definitions of\nstart and end of the data section!";
    show_box(text.c_str(), plat::mb_iconwarning);
}

// ---- templates ----

bool dt_page::test_section_end(std::string& report, int32_t choice, dt_descriptor& d,
                               const char* ident, bool start) {
    const std::string prefix = std::string("   ") + layout_.tag + " ";
    if (choice == DT_CHOICE_IDENT) {
        // This is more than a test: a successful search writes the identifier's position in the
        // loaded file into the descriptor, and apply_section builds on it. A null or empty
        // identifier fails without a search.
        if (!ident || !*ident || !view_.find_identifier(ident, d.line, d.start, d.end)) {
            report += prefix + (start ? "The start identifier" : "The end identifier") +
                      " does not exist within the ASCII file.\n";
            return false;
        }
    } else if (choice == DT_CHOICE_LINE) {
        // The cast to unsigned is sound only after the test for a negative line. With 100 lines,
        // 99 passes and 100 is reported.
        if (d.line >= 0 && uint32_t(d.line) >= view_.line_count()) {
            report += prefix + (start ? "The starting data row" : "The ending data row") +
                      " is past the end of the ASCII file.\n";
            return false;
        }
    }
    return true;
}

// Fits a template's section to the loaded file. The answer is 1 when everything fits and 0 when an
// end is not found or a column had to be moved; the reasons are added to report. A start choice
// outside the list skips the section, and only the controls are refreshed.
int dt_page::apply_section(std::string& report, int32_t start_choice, int32_t end_choice,
                           const char* start_ident, const char* end_ident) {
    busy_ = 1;
    int result = 1;
    const bool known = start_choice >= DT_CHOICE_EDGE && start_choice <= DT_CHOICE_LINE;
    if (known) {
        // The start is tested first, and its failure ends the test, so report gets one of the two
        // messages at most.
        if (!test_section_end(report, start_choice, desc_[0], start_ident, true) ||
            !test_section_end(report, end_choice, desc_[1], end_ident, false)) {
            // Nothing else changes; the page answers its user again.
            busy_ = 0;
            return 0;
        }
        // Has to follow the tests, because an identifier search may just have moved the start
        // line.
        take_delimiter_from(desc_[0].line);
        fill_column_lists();
        // The columns run over the section as it lies in this file: an
        // identifier may sit on another line than in the template's file.
        const int32_t first = first_data_line(), last = last_data_line();
        // Counts column descriptors only, since column_names has no entries for the other fields;
        // a column past its end is reported by its key.
        size_t column = 0;
        for (dt_descriptor& d : desc_) {
            if (!is_column(d)) continue;
            d.line = first;
            d.end = last;
            const char* name =
                column < layout_.column_names.size() ? layout_.column_names[column] : d.key;
            ++column;
            // A template's field 7 in a file of 5 columns becomes 4, the last one. The page stays
            // filled, but the result tells the caller that the fit was not exact.
            if (d.start >= field_count_) {
                report += std::string("   ") + layout_.tag + " The selected column for " + name +
                          " does not exist in the ASCII file.\n";
                d.start = field_count_ - 1;
                result = 0;
            }
            if (d.control) dt_show_column(d.control, d.start);
        }
        start_choice_ = start_choice;
        end_choice_ = end_choice;
        auto fill_edit = [&](int edit, int32_t choice, const char* ident, const dt_descriptor& d) {
            if (choice <= 0)
                set_edit_quietly(edit, "", false);
            else if (choice == DT_CHOICE_IDENT)
                set_edit_quietly(edit, ident ? ident : "", true);
            else
                set_edit_quietly(edit, std::to_string(uint32_t(d.line) + 1u).c_str(), true);
        };
        fill_edit(layout_.start_edit, start_choice, start_ident, desc_[0]);
        fill_edit(layout_.end_edit, end_choice, end_ident, desc_[1]);
    }
    update_data(false);
    // A typed value is known by its text alone, so any position it holds is dropped here.
    for (dt_descriptor& d : desc_)
        if (d.kind == DT_VALUE) dt_unresolve(d);
    // Cleared last, after update_data has written the controls, so that notifications from those
    // writes are still ignored.
    busy_ = 0;
    return result;
}
