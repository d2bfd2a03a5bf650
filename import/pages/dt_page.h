// The data-type pages of the import dialog: what every page shares. A page
// is a child dialog over the dialog's tab area that says where one kind of
// well data lies in the loaded file: a section (its start and end: the
// beginning or end of the file, an identifier, or a line number), the
// columns that hold each value, and typed values such as a datum. Each such
// field is a dt_descriptor; the page, the preview (AsciiView), the
// templates and the reformat all read and write the same descriptors.
//
// A page is described by a dt_page_layout: its template, the controls of its
// section, its descriptor table, its datums and choice lists, and its texts.
// The common handlers below work from that table; a page class adds its
// own controls and departures by overriding the hooks.
//
// What stays true:
// - Descriptor 0 is the section start and 1 the section end on every page
//   with a section; column descriptors follow, then typed values.
// - Every column descriptor's line and end are the section's first and
//   last data line as soon as both ends are known.
// - While the busy flag is set (a template is being applied), no handler
//   reacts to the page's own control changes.
#pragma once
#include "import/dialog/ascii_view.h"
#include "import/pages/dt_descriptor.h"
#include "import/xref/xref_entry.h"
#include "platform/ui/dialog_base.h"

#include <span>
#include <string>
#include <vector>

// One row of a page's descriptor table.
struct dt_field_row {
    const char* key;   // the template key ("CSHOT_DS_SVAL")
    int control;       // the edit or combo box that shows it
    int next;          // the control that gets the focus after a pick
    dt_desc_kind kind; // its kind after a reset
};

// A combo box the page fills once when it is made.
struct dt_choice_list {
    int combo;
    std::span<const char* const> items;
};

constexpr float dt_datum_unset = -999.0f;

// A datum elevation: a float edit with its range, and the units combo box
// that goes with it (0 when none). A datum still at dt_datum_unset when the
// page is shown takes the well's KB elevation (and its units).
struct dt_datum_field {
    int edit;
    float minimum;
    float maximum;
    int units_combo;
    float initial = dt_datum_unset;
};

struct dt_page_layout {
    int template_id;
    const char* tag; // "[TOPS]": the page's name in report lines
    // The section's start and end combo boxes and their edits; 0 on a page
    // without a section.
    int start_combo, start_edit, end_combo, end_edit;
    std::span<const dt_field_row> fields;
    // The name of each column descriptor in report lines, in table order.
    std::span<const char* const> column_names;
    std::span<const dt_datum_field> datums;
    // Unit and other lists, filled once; their selection is a data-exchange
    // member starting at -1 and set to 0 by a reset.
    std::span<const dt_choice_list> choices;
    // The boxes when a start or end identifier is not in the file.
    const char* start_missing_text;
    const char* end_missing_text;
    // After the end edit is left: every column field back to the first
    // column (true), or the chosen fields kept (false).
    bool reset_columns_after_end;
    // The page's "Import ..." check box; 0 on a page without one.
    int import_box = 0;
};

// The section combo boxes' entries, in the order of their indexes.
enum dt_section_choice : int32_t { DT_CHOICE_EDGE = 0, DT_CHOICE_IDENT = 1, DT_CHOICE_LINE = 2 };

class dt_page : public plat::dialog_base {
  public:
    dt_page(const dt_page_layout& layout, AsciiView& view);
    ~dt_page() override;

    const dt_page_layout& layout() const { return layout_; }
    AsciiView& view() const { return view_; }

    // The empty state: descriptors back to their first kind and unset, no
    // section chosen, the first unit of every list, the section edits empty
    // and disabled, no column selected. Datums stay as they are.
    virtual void reset_page();
    // Every datum back to its first value, unset on the datum pages, as a
    // new file finds them: each then takes the new well's KB.
    void reset_datums();
    // Fills the section from a template after the template code has put
    // each descriptor's positions into the page; problems go to `report` as
    // lines naming the page. 1, or 0 when a problem was found.
    int apply_section(std::string& report, int32_t start_choice, int32_t end_choice,
                      const char* start_ident, const char* end_ident);

    // The descriptor table; index 0 and 1 are the section on section pages.
    std::vector<dt_descriptor>& descriptors() { return desc_; }
    const std::vector<dt_descriptor>& descriptors() const { return desc_; }
    dt_descriptor* descriptor_of(int control_id);
    bool has_section() const { return layout_.start_combo != 0; }

    char delimiter() const { return delimiter_; }
    int32_t field_count() const { return field_count_; }
    bool busy() const { return busy_ != 0; }
    int32_t start_choice() const { return start_choice_; }
    int32_t end_choice() const { return end_choice_; }
    // Data-exchange members of the datums and choice lists, in layout order.
    std::vector<float>& datum_values() { return datum_values_; }
    std::vector<int32_t>& choice_values() { return choice_values_; }
    const std::vector<float>& datum_values() const { return datum_values_; }
    const std::vector<int32_t>& choice_values() const { return choice_values_; }
    // The same members by their control: a datum's edit, a list's combo
    // box; none when the page has no such control.
    float* datum_of(int edit);
    int32_t* choice_of(int combo);
    // The page's import check box (false on a page without one).
    bool imported() const;
    void set_imported(bool on);

    // The first and last data line of the section as the column descriptors
    // take them (-2 the file's beginning and end, -1 unknown).
    int32_t first_data_line() const;
    int32_t last_data_line() const;

    // Puts the KB elevation and its units into every datum still unset, and
    // into every datum that holds a KB it was given before and that nobody
    // has typed or picked over since.
    void take_kb(float kb, int32_t kb_units);

    // What the logs page takes from the dialog for its curve
    // cross-reference: the user folder, the KB units (0 metres, 1 feet),
    // and the order to forget the confirmed entries. Other pages ignore them.
    virtual void set_user_folder(const char*) {}
    virtual void set_kb_units_copy(int32_t) {}
    virtual void clear_cross_reference() {}
    // The logs page's confirmed cross-reference rows; none on other pages.
    virtual std::span<const xref_entry> xref_entries() const { return {}; }

  protected:
    bool on_init_dialog() override;
    void do_data_exchange(plat::data_exchange& dx) override;
    bool on_command(int id, unsigned code, plat::hwnd control) override;
    // Enter and Escape inside a page change nothing.
    void on_ok() override {}
    void on_cancel() override {}

    // The common handlers.
    virtual void on_field_enter(int id);
    virtual void on_field_change(int id);
    virtual void on_field_leave(int id);
    virtual void on_section_choice(bool start);
    virtual void on_column_choice(int id);
    virtual void on_column_enter(int id);

    // Refills the column lists from the section's widest line; with
    // `reset_fields` every column goes back to the first field.
    void rebuild_columns(bool reset_fields);
    void fill_column_lists();
    void take_delimiter_from(int32_t line);
    void set_edit_quietly(int id, const char* text, bool enable);
    bool is_column(const dt_descriptor& d) const { return d.kind == DT_COLUMN; }
    void activate(dt_descriptor* d);
    void release_if_active(dt_descriptor* d);
    void show_box(const char* text, unsigned icon);
    bool leaving_the_dialog() const;
    // Takes the controls into the members. A value refused here sends the
    // focus back to its control; until it is there, leaving another field
    // reads nothing, so that one refusal shows one message.
    bool read_controls();
    intptr_t window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  private:
    void fill_choice_lists();
    bool test_section_end(std::string& report, int32_t choice, dt_descriptor& d, const char* ident,
                          bool start);

    const dt_page_layout& layout_;
    AsciiView& view_;
    std::vector<dt_descriptor> desc_;
    char delimiter_ = ' ';
    int32_t field_count_ = 0;
    int32_t busy_ = 1; // 0 from the page's initialisation on
    bool quiet_ = false;
    // The start and end identifiers last refused: one slip, one box.
    std::string refused_ident_[2];
    bool refusal_pending_ = false;
    int32_t start_choice_ = -1, end_choice_ = -1;
    std::vector<float> datum_values_;
    // Per datum: it holds the KB it was given, not a value typed or picked
    // since, so that it follows the KB when the KB changes.
    std::vector<uint8_t> datum_follows_kb_;
    std::vector<int32_t> choice_values_;
};
