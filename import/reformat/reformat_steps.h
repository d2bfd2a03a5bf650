// The steps of one Reformat run, each over the import dialog's pages and
// the run's reformat_state. The driver (OnReformat) calls them in this
// order: the new well's header, the log curves with their labels, tops,
// check shots, TVD, deviation, and finally the save.
//
// The page builders answer -1 done, -3 a row could not be read (a field
// missing, empty or no number; the failure says its line and field), -4 no
// unit chosen, -5 out of memory.
#pragma once
#include "import/reformat/reformat_state.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>

class CFenwoldDlg;
class text_store;

enum : int {
    REFORMAT_DONE = -1,
    REFORMAT_READ_FAILED = -3,
    REFORMAT_NO_UNIT = -4,
    REFORMAT_NO_MEMORY = -5,
};

// A new well: the header editor over `header`, then the new file's path
// into `well_path`. 0, or an empty path, when the user cancelled or the
// editor is missing.
int fill_well_dd(plat::hwnd window, char* well_path, well_header* header,
                 const char* work_area_folder);

// The log curves of the logs page into state.curves, their labels made
// unique (asking the user when needed). 1 to go on (problems only set the
// abort flag), 0 to end the run at once: after a depth-column problem, or
// when the user cancelled the label dialog (state.cancelled is then 1 and
// the report holds no problem for it).
int ReformatLogs(CFenwoldDlg& dlg, reformat_state& state);

// The report line that follows a problem met on a line (counted from 1)
// when that line holds a comma between two digits, under the page's tag
// ("[TOPS]"): a decimal comma, a thousands separator or a comma between two
// fields, each named as what it is; else, when it holds values parted by
// semicolons (read as one field), a line that says so; empty otherwise.
std::string decimal_comma_note(const text_store& text, long line, const char* tag);

// The report line that follows a problem with a field (`value`, on a line
// counted from 1) that is no number: when the reader dropped a character
// against it (`dropped`, as text_store::dropped_against gives it), a line
// naming that character, which the preview does not show; else, when the
// field holds a character the reader keeps but the preview shows as nothing
// or a blank (a control byte, the braille pattern blank), a line naming the
// first; else the decimal_comma_note of its line.
std::string field_note(const text_store& text, long line, std::string_view value,
                       char32_t dropped, const char* tag);

// Where a page's read failed: the line and the field, both counted from 1;
// for a field that is no number, its text and the character the reader
// dropped against it (0 for none).
struct read_failure {
    int32_t line = 0;
    int32_t field = 0;
    std::string value;
    char32_t dropped = 0;
    // The field is a name that shows nothing (shows_nothing); `dropped`
    // is then its first character other than a blank.
    bool unseen_name = false;
};

// The line of a run's result that refuses a new curve's label that shows
// nothing (`first` as for unseen_name_note), naming the curve by its source
// ("Column #3").
std::string unseen_label_note(std::string_view source, std::string_view label, char32_t first);

// A text into a field of `size` bytes, cut on a character boundary.
void put_text(char* field, size_t size, const char* text);

// The line of a run's result that refuses a name that shows nothing, read
// from field `field` of line `line` (both counted from 1), naming its first
// character other than a blank (`first`; 0 for blanks alone).
std::string unseen_name_note(long line, int32_t field, std::string_view value, char32_t first,
                             const char* tag);

// A name cut to fit its field, as a line of the run's result naming the
// field and what was kept ("" when the name fits): `whole` is the name
// as given, `kept` what the field holds of it, blanks around both aside.
std::string cut_note(const char* field, std::string_view whole, std::string_view kept);

// `cuts`, when given, receives a cut_note for each top name cut to fit.
int ReformatTops(CFenwoldDlg& dlg, tops_set& tops, int32_t unit_flag, float kb,
                 read_failure& failing, std::string* cuts = nullptr);
int ReformatCheckShots(CFenwoldDlg& dlg, cshot_list& list, int32_t unit_flag, float kb,
                       read_failure& failing);
int ReformatTVD(CFenwoldDlg& dlg, tvd_data& tvd, int32_t unit_flag, float kb,
                read_failure& failing);
// mode 1 the (incl, azim, md) page, 2 the (x, y, z) page.
int ReformatDeviation(CFenwoldDlg& dlg, int mode, deviation& survey, int32_t unit_flag, float kb,
                      read_failure& failing);
// The TVD table of a survey imported without one.
int reformat_dev_2_tvd(int32_t unit_flag, tvd_data& tvd, const deviation& survey);

// Writes every record of the run into the well file; a fault is left on
// the error stack.
void sav_well(reformat_state& state);
// The text of the one box a failed save shows: the well's own file and why
// it could not be written.
std::string save_failure_text(const reformat_state& state);
