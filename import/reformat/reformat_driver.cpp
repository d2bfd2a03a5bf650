// Reformat: checks the pages the user asked to import, obtains the well to
// write (a new well described in the header editor, or the chosen existing
// well), turns each page into well records, collects every problem into one
// report, and either aborts with that report or saves the well, registers a
// new well in the work area and says what was done. The dialog stays open.
//
// What stays true:
// - A run that meets any problem writes nothing: the save step, which also
//   removes curves the user chose to overwrite, runs only after every
//   builder has passed.
// - Every road out of a run leaves the run's state released.
#include "import/dialog/fenwold_dlg.h"
#include "import/dialog/text_store.h"
#include "import/ipc/ipc_link.h"
#include "import/reformat/reformat_state.h"
#include "import/pages/dt_logs.h"
#include "import/reformat/reformat_steps.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_file.h"
#include "store/well/well_header_records.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/list/wa_add.h"
#include "workarea/dictionary/well_attributes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>

namespace {


constexpr const char* page_check_title = "The following error(s) MUST be fixed to reformat:\n";
constexpr const char* problems_title =
    "The following problems were encountered reformatting your file:\n";
constexpr size_t problem_line_size = 256;
constexpr int wells_kind = 1;
constexpr int well_header_name_size = int(reformat_name_size);

void show_info(CFenwoldDlg& dlg, const char* text) {
    plat::message_box(dlg.handle(), text, fenwold_box_caption,
                      plat::mb_ok | plat::mb_iconinformation);
}

void show_warning(CFenwoldDlg& dlg, const char* text) {
    plat::message_box(dlg.handle(), text, fenwold_box_caption, plat::mb_ok | plat::mb_iconwarning);
}

// Appends to the run's report, cut at its end.
void report_append(reformat_state& s, const char* text) {
    size_t used = std::strlen(s.report);
    std::snprintf(s.report + used, sizeof s.report - used, "%s", text);
}

// One problem: formatted into a line of its own, appended, and the run
// marked to abort.
__attribute__((format(printf, 2, 3))) void problem(reformat_state& s, const char* format, ...) {
    char line[problem_line_size];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    report_append(s, line);
    s.abort = 1;
}

// ---- the page check ----

struct column_check {
    int control;
    const char* missing;
};

void check_columns(CFenwoldDlg& dlg, dt_tab tab, std::initializer_list<column_check> columns,
                   std::string& report) {
    for (const column_check& c : columns) {
        const dt_descriptor* d = dlg.page(tab).descriptor_of(c.control);
        if (!d || !dt_resolved(*d)) report += c.missing;
    }
}

// Whether the text declares wrapped data lines, as a LAS header does with
// "WRAP.   YES : ..." on a line of its own.
bool declares_wrap(const text_store& text) {
    for (uint32_t l = 0; l < text.line_count(); ++l) {
        std::string_view line = text.line(l);
        if (line.size() < 5 || strncasecmp(line.data(), "WRAP", 4) != 0) continue;
        if (line[4] != '.' && line[4] != ' ') continue;
        std::string_view value = line.substr(5);
        value = value.substr(0, value.find(':'));
        for (size_t i = 0; i + 3 <= value.size(); ++i)
            if (strncasecmp(value.data() + i, "YES", 3) == 0) return true;
    }
    return false;
}

// Whether the log section's lines are wrapped, so that one depth's values
// run over several lines and the lines are no columns: the first data line
// holds a depth alone and the next one more fields, or the file declares
// wrapped lines and the first two data lines differ in their fields (a
// section that starts inside a depth's lines).
bool section_wrapped(const text_store& text, int32_t first, int32_t last) {
    const int32_t lines = int32_t(text.line_count());
    if (first == dt_unset || last == dt_unset || first < dt_file_edge) return false;
    first = first == dt_file_edge ? 0 : first;
    last = last == dt_file_edge ? lines - 1 : std::min(last, lines - 1);
    int32_t counts[2] = {0, 0};
    int found = 0;
    for (int32_t l = first; l <= last && found < 2; ++l) {
        if (text.line(uint32_t(l)).empty()) continue;
        text.line_delimiter(uint32_t(l), counts[found++]);
    }
    if (found < 2) return false;
    if (counts[0] == 1 && counts[1] > 1) return true;
    return counts[0] != counts[1] && declares_wrap(text);
}

// ---- the well ----

// Reads what the update writes back around the new data: the existing
// check-shot sets, the info record, the header with its location list (or
// one built from the attribute entries) and the dictionary. False when the
// run must end; what failed has been shown.
bool read_update_well(CFenwoldDlg& dlg, reformat_state& s) {
    r3_handle file = WELL_OPEN(s.well_path, R3_MODE_READ);
    if (file > 0 && err_code() == 0) {
        std::unique_ptr<cshot_list> sets = well_getallcshot(file, WELL_DATA_SET, nullptr);
        if (sets && err_code() == 0) s.cshots = std::move(*sets);
        if (err_code() == 0) WELL_GETINFO(file, &s.info, WELL_DATA_SET);
    }
    if (file <= 0 || err_code() != 0) {
        err_show_clear("ReformatUpdate()", ERR_PASS, nullptr, nullptr);
        if (file > 0) well_close(file);
        return false;
    }
    auto fail = [&](const char* text) {
        err_clear();
        show_info(dlg, text);
        well_close(file);
        return false;
    };
    s.header = well_getheader(file, WELL_DATA_SET);
    if (err_code() != 0) return fail("Error reading new well header.");
    if (s.header) {
        s.header->loc_list = well_getddheader(file, WELL_DATA_SET);
        if (err_code() != 0) return fail("Error reading data dictionary info to new well header.");
        // A header without a stored list is written back with an empty one.
        if (!s.header->loc_list) s.header->loc_list = well_new_loc_list();
    } else {
        s.entry_count = well_get_db(file, &s.entries);
        // A well without attribute entries still has its info record to
        // build the header from.
        if (s.entry_count == 0) err_clear();
        std::memset(&s.dict, 0, sizeof s.dict);
        if (DD_GET_REC(file, REC_WELL_DD, &s.dict) != 0 || err_code() != 0)
            return fail("Error reading data dictionary records.");
        s.header = transfer_from_ddinfo(&s.info, s.entries, s.entry_count);
        if (!s.header || err_code() != 0) return fail("Error transfering data to new well header.");
    }
    well_close(file);
    s.kb = s.info.kb;
    s.units = s.info.units;
    return true;
}

// Whether the well's name and identifier, each when not empty, show
// something: one made only of blanks and characters that are not shown
// (zero-width or other spaces, marks, controls) would make a well that
// looks nameless, so it is refused with the reason, before anything is
// written, as an empty identifier is.
bool shown_names(CFenwoldDlg& dlg, const well_info& info, const std::string& typed_name) {
    const std::pair<const char*, const char*> names[] = {{"name", typed_name.c_str()},
                                                         {"name", info.name},
                                                         {"identifier", info.identifier}};
    for (const auto& [what, text] : names) {
        char32_t first = 0;
        // A name that comes empty from its edit control (one that held only
        // what the control does not keep, such as a lone byte-order mark)
        // is refused as well.
        const bool empty = text[0] == '\0' && what[0] == 'n';
        if (!empty && !shows_nothing(text, first)) continue;
        char code[16] = "";
        if (first >= 0x80 && !dropped_byte(first))
            std::snprintf(code, sizeof code, " (U+%04X)", unsigned(first));
        else if (first != 0)
            std::snprintf(code, sizeof code, " (byte 0x%02X)", unsigned(first & 0xFF));
        char box[256];
        std::snprintf(box, sizeof box,
                      "The well %s %s%s: the well would look nameless.\nPlease enter a Well %s "
                      "that can be read.",
                      what, empty ? "is empty" : "holds only blanks or characters that are not shown",
                      code, what[0] == 'n' ? "Name" : "Identifier");
        plat::message_box(dlg.handle(), box, fenwold_box_caption, plat::mb_ok | plat::mb_iconwarning);
        return false;
    }
    return true;
}

// A new well: the name and KB as the well information page shows them now,
// the header editor, then the info record and attribute entries from the
// header. False when the run must end.
bool describe_new_well(CFenwoldDlg& dlg, reformat_state& s) {
    // What stands in the fields counts, also a value typed just now.
    if (!dlg.exchange_well_info(true)) return false;
    plat::get_dlg_item_text(dlg.page(TAB_WELL_INFO).handle(), WINFO_NAME, s.well_name,
                            well_header_name_size);
    const std::string typed_name = plat::dlg_item_text(dlg.page(TAB_WELL_INFO).handle(), WINFO_NAME);
    s.cuts += cut_note("[WELL] Well name", typed_name, s.well_name);
    s.kb = dlg.kb_elevation;
    s.units = dlg.kb_units == 0 ? 1 : 0;

    s.header = static_cast<well_header*>(std::calloc(1, sizeof(well_header)));
    if (!s.header) {
        err_set("OnReformat", ERR_MEMORY, nullptr, nullptr);
        err_show_clear("ReformatNew()", ERR_PASS, nullptr, nullptr);
        return false;
    }
    std::snprintf(s.header->name, well_header_name_size, "%s", s.well_name);
    s.header->kb = s.kb;
    s.header->units = s.units;
    s.header->ground_elevation = s.header->td_drilled = s.header->td_logged = well_null_value;
    s.header->value_c = well_null_value;

    int accepted = fill_well_dd(dlg.handle(), s.well_path, s.header, dlg.work_area_folder);
    if (err_code() != 0) {
        err_show_clear("ReformatNew()", ERR_PASS, "fill_well_dd", nullptr);
        return false;
    }
    if (accepted == 0 || s.well_path[0] == '\0') return false; // cancelled

    // The info record holds the name and identifier cut to their fields,
    // each on a character boundary; what is kept is what must show.
    header_to_wellinfo(s.header, &s.info);
    put_text(s.info.name, sizeof s.info.name, s.header->name);
    put_text(s.info.identifier, sizeof s.info.identifier, s.header->well_id);
    if (!shown_names(dlg, s.info, typed_name)) return false;
    s.cuts += cut_note("[WELL] Well name", s.header->name, s.info.name);
    s.cuts += cut_note("[WELL] Well identifier", s.header->well_id, s.info.identifier);
    std::memset(&s.dict, 0, sizeof s.dict);
    char file_name[dd_filename_size] = "";
    s.entries = build_well_ddinfo(s.header, &s.info, &s.dict, &s.entry_count,
                                  dlg.work_area_folder, file_name);
    // A dictionary or name that could not be made stops the run before
    // anything is written, rather than failing the save afterwards.
    if (err_code() != 0) {
        err_show_clear("ReformatNew()", ERR_PASS, "build_well_ddinfo", nullptr);
        return false;
    }
    return true;
}

// ---- the pages ----

struct builder_texts {
    const char* tag;
    const char* no_memory;
    const char* no_unit;
    const char* read_failed; // with the line and field of the failing field
};

// A builder's answer as a problem line. The failure's line and field are
// numbered as the user sees them.
void builder_result(reformat_state& s, const text_store& text, int result, read_failure failing,
                    const builder_texts& t) {
    switch (result) {
    case REFORMAT_DONE:
        return;
    case REFORMAT_NO_MEMORY:
        problem(s, "%s", t.no_memory);
        return;
    case REFORMAT_NO_UNIT:
        problem(s, "%s", t.no_unit);
        return;
    default:
        if (failing.unseen_name) {
            problem(s, "%s",
                    unseen_name_note(failing.line, failing.field, failing.value, failing.dropped,
                                     t.tag)
                        .c_str());
            return;
        }
        problem(s, t.read_failed, long(failing.line), int(failing.field));
        report_append(
            s, field_note(text, failing.line, failing.value, failing.dropped, t.tag).c_str());
        return;
    }
}

const builder_texts tops_texts = {"[TOPS]", "[TOPS] insufficient memory to import tops\n",
                                  "[TOPS] import unit was NOT selected\n",
                                  "[TOPS] error reading tops data column @ line %ld, column %d\n"};
const builder_texts cshot_texts = {
    "[CHECKSHOTS]",
    "[CHECKSHOTS] insufficient memory to import checkshots\n",
    "[CHECKSHOTS] import unit was NOT selected\n",
    "[CHECKSHOTS] error reading checkshots data column @ line %ld, column %d\n"};
const builder_texts tvd_texts = {"[TVD]", "[TVD] insufficient memory to import TVD data\n",
                                 "[TVD] import unit was NOT selected\n",
                                 "[TVD] error reading TVD data column @ line %ld, column %d\n"};
const builder_texts iad_texts = {
    "[DEVIATION INC,MD,AZI]",
    "[DEVIATION INC,MD,AZI] insufficient memory to import TVD data\n",
    "[DEVIATION INC,MD,AZI] import unit was NOT selected\n",
    "[DEVIATION INC,MD,AZI] error reading Deviation data column @ line %ld, column %d\n"};
const builder_texts xyz_texts = {
    "[DEVIATION X,Y,Z]",
    "[DEVIATION X,Y,Z] insufficient memory to import TVD data\n",
    "[DEVIATION X,Y,Z] import unit was NOT selected\n",
    "[DEVIATION X,Y,Z] error reading Deviation data column @ line %ld, column %d\n"};

enum class run_end { go_on, abort_now };

// Each page whose box is on becomes records; problems only mark the run,
// so that one report lists them all.
run_end build_records(CFenwoldDlg& dlg, reformat_state& s) {
    if (dlg.page(TAB_LOGS).imported()) {
        if (ReformatLogs(dlg, s) == 0) return run_end::abort_now;
    }
    // Each builder runs before its failing count is read.
    read_failure failing;
    if (dlg.page(TAB_TOPS).imported()) {
        int result = ReformatTops(dlg, s.tops, s.units, s.kb, failing, &s.cuts);
        builder_result(s, dlg.preview(), result, failing, tops_texts);
    }
    if (dlg.page(TAB_CHECK_SHOTS).imported()) {
        int result = ReformatCheckShots(dlg, s.cshots, s.units, s.kb, failing);
        builder_result(s, dlg.preview(), result, failing, cshot_texts);
    }
    const bool tvd_on = dlg.page(TAB_TVD).imported();
    if (tvd_on) {
        int result = ReformatTVD(dlg, s.tvd, s.units, s.kb, failing);
        builder_result(s, dlg.preview(), result, failing, tvd_texts);
    }
    int mode = dlg.page(TAB_DEV_IAD).imported()   ? 1
               : dlg.page(TAB_DEV_XYZ).imported() ? 2
                                                          : 0;
    if (mode != 0) {
        int result = ReformatDeviation(dlg, mode, s.survey, s.units, s.kb, failing);
        builder_result(s, dlg.preview(), result, failing, mode == 1 ? iad_texts : xyz_texts);
        // A survey without a TVD table of its own gives one.
        if (result == REFORMAT_DONE && !tvd_on) reformat_dev_2_tvd(s.units, s.tvd, s.survey);
    }
    return run_end::go_on;
}

// The report of an aborted run; nothing has been written.
void show_abort(CFenwoldDlg& dlg, reformat_state& s) {
    report_append(s, "ABORTING...");
    show_info(dlg, s.report);
}

// One box for a failed save: the well's file, the reason of the call that
// failed, what became of the well and what to do. The stack, the store's
// own report on it, goes to the tracking log.
void show_save_failure(CFenwoldDlg& dlg, const reformat_state& s) {
    err_log_clear("SAVEFILE()", ERR_PASS, nullptr, nullptr);
    const std::string text = save_failure_text(s);
    plat::message_box(dlg.handle(), text.c_str(), fenwold_box_caption,
                      plat::mb_ok | plat::mb_iconerror);
}

void save_and_register(CFenwoldDlg& dlg, reformat_state& s) {
    sav_well(s);
    if (err_code() != 0) {
        show_save_failure(dlg, s);
        return;
    }
    // What was cut to fit follows the result, a line a name, and so do the
    // log lines passed over without a depth.
    const std::string cuts = s.cuts.empty() ? "" : "\n\n" + s.cuts;
    char text[fenwold_path_size + 128];
    if (dlg.update_flag == 1) {
        std::snprintf(text, sizeof text, "The well :\n%s \nhas been updated with ASCII Data.",
                      dlg.well_identifier);
        show_warning(dlg, (text + cuts).c_str());
        return;
    }
    char drive[3], folder[fenwold_path_size], name[256], ext[256];
    path_split(s.well_path, drive, folder, name, ext);
    std::string file = std::string(name) + ext;
    add_wa_entry(wells_kind, s.info.identifier, file.c_str(), s.info.dict_name,
                 dlg.work_area_folder, nullptr, &s.dict, nullptr);
    if (err_code() != 0) {
        err_show_clear("ADDWAENTRY()", ERR_PASS, nullptr, nullptr);
        return;
    }
    std::snprintf(text, sizeof text, "The well :\n%s\nhas been reformated to:\n%s%s",
                  s.info.identifier, name, ext);
    show_warning(dlg, (text + cuts).c_str());
}

// Runs one Reformat over a reset state; true when it reached the save.
bool run_reformat(CFenwoldDlg& dlg, reformat_state& s) {
    std::snprintf(s.well_path, sizeof s.well_path, "%s", dlg.well_path);
    if (dlg.preview().file_path().empty()) {
        show_info(dlg, "Please select an ASCII file first.");
        return false;
    }
    if (!dlg.ValidatePages()) return false;
    report_append(s, problems_title);
    bool have_well = dlg.update_flag == 1 ? read_update_well(dlg, s) : describe_new_well(dlg, s);
    if (!have_well) return false;
    // A datum that took the KB follows it, also when the KB was changed
    // after its page was last shown.
    if (dlg.exchange_well_info(true))
        for (dt_tab tab : {TAB_TOPS, TAB_CHECK_SHOTS, TAB_TVD, TAB_DEV_XYZ, TAB_DEV_IAD})
            dlg.page(tab).take_kb(dlg.kb_elevation, dlg.kb_units);
    run_end end = build_records(dlg, s);
    if (s.cancelled) {
        show_info(dlg, "Reformat was cancelled in the curve labels dialog.\nNothing has been written.");
        return false;
    }
    if (end == run_end::abort_now || s.abort) {
        show_abort(dlg, s);
        return false;
    }
    save_and_register(dlg, s);
    return true;
}

} // namespace

int CFenwoldDlg::ValidatePages() {
    std::string report = page_check_title;
    const size_t clean = report.size();
    bool any = false;
    if (page(TAB_LOGS).imported()) {
        any = true;
        if (plat::is_dlg_button_checked(page(TAB_LOGS).handle(), LOGS_COLUMN_MODE) ==
            plat::bst_checked)
            check_columns(*this, TAB_LOGS, {{1360, "[LOGS] Depth Value Column is NOT set\n"}},
                          report);
        dt_page& logs = page(TAB_LOGS);
        if (section_wrapped(preview(), logs.first_data_line(), logs.last_data_line()))
            report += "[LOGS] The data lines are wrapped (the values of one depth run over "
                      "several lines) and cannot be read as columns\n";
        else if (logs.xref_entries().empty())
            report += "[LOGS] No Log/Curves have been defined\n" +
                      decimal_comma_note(preview(), std::max(logs.first_data_line(), 0) + 1,
                                         "[LOGS]");
    }
    if (page(TAB_TOPS).imported()) {
        any = true;
        check_columns(*this, TAB_TOPS,
                      {{1155, "[TOPS] Depth Column is NOT set\n"},
                       {1156, "[TOPS] Labels Column is NOT set\n"}},
                      report);
    }
    const bool iad = page(TAB_DEV_IAD).imported();
    const bool xyz = page(TAB_DEV_XYZ).imported();
    if (iad)
        check_columns(*this, TAB_DEV_IAD,
                      {{1255, "[DEVIATION MD,INC,AZIM] Measured Depth Column is NOT set\n"},
                       {1256, "[DEVIATION MD,INC,AZIM] Inclination Column is NOT set\n"},
                       {1257, "[DEVIATION MD,INC,AZIM] Azimuth Column is NOT set\n"}},
                      report);
    if (xyz)
        check_columns(*this, TAB_DEV_XYZ,
                      {{1205, "[DEVIATION X,Y,Z] X Column is NOT set\n"},
                       {1206, "[DEVIATION X,Y,Z] Y Column is NOT set\n"},
                       {1207, "[DEVIATION X,Y,Z] Z Column is NOT set\n"}},
                      report);
    if (iad && xyz) report += "[DEVIATION] You cannot import both XYZ and MD,INC,AZIM deviations\n";
    any = any || iad || xyz;
    if (page(TAB_CHECK_SHOTS).imported()) {
        any = true;
        check_columns(*this, TAB_CHECK_SHOTS,
                      {{1308, "[CSHOT] Depths Column is NOT set\n"},
                       {1307, "[CSHOT] Times Column is NOT set\n"}},
                      report);
    }
    if (page(TAB_TVD).imported()) {
        any = true;
        check_columns(*this, TAB_TVD,
                      {{1322, "[TVD] Measured Depth Column is NOT set\n"},
                       {1323, "[TVD] True Vertical Depth Column is NOT set\n"}},
                      report);
    }
    if (any && report.size() == clean) return 1;
    if (!any) report += "You have NO import options selected!\n";
    show_info(*this, report.c_str());
    return 0;
}

void CFenwoldDlg::OnReformat() {
    reformat_state& s = the_reformat_state();
    reformat_state_reset(s);
    bool saved = run_reformat(*this, s);
    reformat_state_reset(s);
    // The link is left after every save attempt, whatever its outcome.
    if (saved) ipc_detach();
}
