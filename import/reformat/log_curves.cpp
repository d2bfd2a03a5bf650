// Building the log curves of a Reformat from the logs page.
#include "import/reformat/log_curves.h"

#include "import/dialog/section_rows.h"

#include "import/reformat/curve_labels.h"
#include "import/pages/dt_page.h"
#include "import/dialog/fenwold_dlg.h"
#include "import/reformat/log_building.h"
#include "import/reformat/reformat_steps.h"
#include "platform/ui/dialog.h"
#include "store/base/dates.h"
#include "store/base/errors.h"
#include "store/dialogs/parmfile.h"
#include "store/well/well_file.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Appends one line to the run's report and marks the run as aborting.
__attribute__((format(printf, 2, 3))) void add_problem(reformat_state& s, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t used = std::strlen(s.report);
    std::snprintf(s.report + used, sizeof s.report - used, "%s", line);
    s.abort = 1;
}

// After a problem with a field, the note on the character the reader
// dropped against it, when it dropped one; else the note on a decimal comma
// in its line, when that holds one.
void note_field(reformat_state& s, const text_store& text, const row_fault& fault) {
    const std::string note = field_note(text, fault.line, fault.text, fault.dropped, "[LOGS]");
    if (!note.empty()) add_problem(s, "%s", note.c_str());
}

// After a problem on a line (counted from 1), the note on a decimal comma
// in it, when it holds one.
void note_decimal_comma(reformat_state& s, const text_store& text, long line) {
    const std::string note = decimal_comma_note(text, line, "[LOGS]");
    if (!note.empty()) add_problem(s, "%s", note.c_str());
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Lines of curve values without a depth: the line that says so, empty when
// there are none. Where the run goes on they are passed over; where the
// depths are refused, nothing is passed over and the user is told what to
// do with them.
std::string keyless_note(const section_rows& rows, bool refused) {
    char note[320];
    const char* outcome = refused ? "give it its depth or remove it" : "the line is passed over";
    if (rows.keyless > 1)
        outcome = refused ? "give them their depths or remove them" : "the lines are passed over";
    if (rows.keyless == 1)
        std::snprintf(note, sizeof note,
                      "[LOGS] Line %ld holds no depth: its depth cell is empty, or holds only "
                      "spaces or characters the preview does not show; %s\n",
                      rows.first_keyless, outcome);
    else if (rows.keyless > 1)
        std::snprintf(note, sizeof note,
                      "[LOGS] %ld lines hold no depth, the first line %ld: their depth cells are "
                      "empty, or hold only spaces or characters the preview does not show; %s\n",
                      rows.keyless, rows.first_keyless, outcome);
    return rows.keyless > 0 ? note : "";
}

// The number an edit's text starts with; false when it starts with none.
bool number_in(const std::string& text, double& value) {
    value = 0;
    return scan_double(text, value) > 0 && std::isfinite(value);
}

// A step is a number that is not zero.
bool step_in(const std::string& text, double& value) {
    return number_in(text, value) && value != 0;
}

// The first row whose depth repeats the one before it or turns back
// against the direction of the first step; -1 when the depths run one way.
long turning_row(const curve_samples& depths) {
    if (depths.size() < 2) return -1;
    const bool increasing = depths[1] > depths[0];
    for (size_t i = 1; i < depths.size(); ++i) {
        const float step = depths[i] - depths[i - 1];
        if (increasing ? !(step > 0) : !(step < 0)) return long(i);
    }
    return -1;
}

// The depth of every row once more, as the text writes it, in double; false
// when one does not read.
bool exact_depths(const text_store& text, const section_rows& rows, const logs_page_input& page,
                  std::vector<double>& out) {
    out.resize(rows.lines.size());
    for (size_t i = 0; i < rows.lines.size(); ++i) {
        const uint32_t l = uint32_t(rows.lines[i]);
        const std::string_view line = text.line(l);
        size_t start = 0, end = 0;
        if (!text.locate_field(l, page.delimiter, page.depth_column.start, start, end) ||
            !text.field_value(l, line.substr(start, end - start), out[i]))
            return false;
    }
    return true;
}

// Where the depths in float lie off the grid of the step (or are uneven in
// float, the step taken from the file), the depths as written may lie on it:
// a fine step deep in the hole. Then `exact` holds them and the step is
// theirs; otherwise `exact` stays empty. Where the step is the file's, the
// depths as written also judge whether it is even: a row missing at a fine
// step, which float cannot tell from the step's noise, makes them uneven
// (`even` 0, `mean` the mean step before it).
void depths_as_written(const text_store& text, const section_rows& rows,
                       const logs_page_input& page, bool step_typed, double& step,
                       std::vector<double>& exact, int& even, double& mean) {
    std::vector<double> written;
    if (!exact_depths(text, rows, page, written)) return;
    double written_step = step;
    if (!step_typed && !check_even_sampling(long(written.size()), written.data(), written_step)) {
        even = 0;
        mean = written_step;
        return;
    }
    if (!sampled_at_step(written.data(), long(written.size()), written_step)) return;
    step = written_step;
    exact = std::move(written);
}

// The depths of the depth column and the resampling step, and the depths as
// written where only they lie on the step's grid. False when the run must end
// at once (the report says why).
bool column_depths(const text_store& text, section_rows& rows, const logs_page_input& page,
                   reformat_state& s, curve_samples& depths, double& step,
                   std::vector<double>& exact, depth_grid_memo& grid) {
    if (rows.fault.kind == row_fault_kind::no_memory || err_code()) {
        err_show_clear("ReformatNew()", ERR_PASS, "retrieve logs colnum", nullptr);
        add_problem(s, "[LOGS] FATAL, cannot read depth column\n");
        return false;
    }
    const row_fault& fault = rows.column_faults[0];
    if (fault.kind != row_fault_kind::none) {
        add_problem(s, "[LOGS] Depth Values Column reformat aborted @ line %ld, column %d\n",
                    fault.line, fault.field);
        note_field(s, text, fault);
        return false;
    }
    // The lines passed over follow the run's result, or the depths' fault.
    const std::string keyless = keyless_note(rows, true);
    depths = std::move(rows.numbers[0]);
    if (long at = turning_row(depths); at >= 0) {
        const long line = long(rows.lines[size_t(at)]) + 1;
        add_problem(s, "[LOGS] Depth values turn back or repeat @ line %ld\n", line);
        note_decimal_comma(s, text, line);
        if (!keyless.empty()) add_problem(s, "%s", keyless.c_str());
        return false;
    }
    double mean = 0;
    int even = check_even_sampling(long(depths.size()), depths.data(), mean);
    const bool typed = !blank(page.resample_to);
    if (typed && !step_in(page.resample_to, step)) {
        add_problem(s, "[LOGS] Invalid Resample To Interval\n");
        return false;
    }
    if (!typed) step = mean;
    const long n = long(depths.size());
    const bool on_grid = (typed || even) && sampled_at_step(depths.data(), n, step);
    // What the grid test found spares the resampling the same walk.
    if (on_grid && n >= 2 && depths[0] <= depths[size_t(n) - 1])
        grid = {depths.data(), n, std::fabs(step), 0, n - 1, true};
    if (!on_grid) depths_as_written(text, rows, page, typed, step, exact, even, mean);
    if (!typed && !even && exact.empty()) {
        add_problem(s, "[LOGS] Unevenly sampled depth data, approximate sample interval is: %.4f\n",
                    std::fabs(mean));
        if (!keyless.empty()) add_problem(s, "%s", keyless.c_str());
        return false;
    }
    s.cuts += keyless_note(rows, false);
    return true;
}

// Depths from the start depth and the sample interval, for `count` values.
bool parameter_depths(const logs_page_input& page, reformat_state& s, long count,
                      curve_samples& depths, double& step) {
    double start = 0, interval = 0;
    const bool start_ok = !blank(page.start_depth) && number_in(page.start_depth, start);
    const bool interval_ok = !blank(page.sample_interval) && step_in(page.sample_interval, interval);
    bool step_ok = false;
    if (blank(page.resample_to)) {
        step_ok = interval_ok;
        step = float(interval);
    } else {
        step_ok = step_in(page.resample_to, step);
        step = float(step);
    }
    if (!start_ok) add_problem(s, "[LOGS] Start depth value is invalid\n");
    if (!step_ok) add_problem(s, "[LOGS] Resample To value is invalid\n");
    if (!interval_ok) add_problem(s, "[LOGS] Sample Interval value is invalid\n");
    if (!start_ok || !step_ok || !interval_ok) return false;
    depths = generate_depths(count, float(start), float(interval));
    return true;
}

// The descriptor of a new curve from its row's curve type.
void describe_curve(well_log& log, const xref_entry& row, resampled_curve& r, double step,
                    int32_t depth_units) {
    const crvtype_entry& type = row.curve_type;
    crv_desc& d = log.desc;
    const bool metric = row.units == 0;
    const double* block = metric ? type.metric_values : type.english_values;
    log.type = type.code;
    log.instance = 1;
    log.index_kind = 0;
    std::snprintf(d.name, sizeof d.name, "%s", row.label);
    d.unit_system = metric ? 1 : 0;
    // The curve keeps 11 characters of each unit name.
    std::snprintf(d.units, sizeof d.units, "%.*s", int(sizeof d.units - 1), type.metric_units);
    std::snprintf(d.second_units, sizeof d.second_units, "%.*s", int(sizeof d.second_units - 1),
                  type.english_units);
    for (int i = 0; i < 5; ++i)
        d.values[i] = float(block[i + 1]);
    d.values[5] = 0;
    d.depth_units = depth_units;
    d.top_depth = r.start_depth;
    d.bottom_depth = r.end_depth;
    d.step = float(std::fabs(step));
    d.flags1 = type.flags_a;
    d.flags2 = type.flags_b;
    d.display[9] = metric ? type.attribute1 : type.attribute2; // display decimals
    time_now(&log.time_stamp);
    log.sample_count = int32_t(r.samples.size());
    log.samples = std::move(r.samples);

    if (type.code != GENERAL_CURVE_TYPE) return;
    // A curve of no particular kind gets a scale around its own values.
    double left = 0, right = 0;
    int decimals = 0;
    general_curve_range(log.samples.data(), log.sample_count, left, right);
    nice_axis_range(&left, &right, &decimals);
    d.values[0] = 99999.9f;
    d.values[1] = -99999.9f;
    d.values[2] = float(right);
    d.values[3] = float(left);
    d.values[4] = 1.0f;
    d.display[9] = decimals;
    std::snprintf(d.units, sizeof d.units, " ");
    std::snprintf(d.second_units, sizeof d.second_units, " ");
}

struct curve_inputs {
    const text_store& text;
    const curve_samples* column_depths; // none in parameter mode
    double step;
    // The column's depths as written, where only they lie on the step's
    // grid; empty otherwise.
    const std::vector<double>* exact_depths;
    float null;
    depth_grid_memo* grid = nullptr; // shared by the curves on the column depths
    // Each row's line, counted from 0, as the section was read.
    const plat::large_value_vector<int32_t>* lines = nullptr;
};

// A column that gave no curve: every value is the null, or a single one
// is not (a curve needs two samples to have a step). The column and its
// label say which one; many columns share a curve type.
void report_unsampled(reformat_state& s, const xref_entry& row, const curve_samples& values,
                      float null, const plat::large_value_vector<int32_t>* lines) {
    const long kept = long(std::count_if(values.begin(), values.end(),
                                         [null](float v) { return v != null; }));
    const auto single = std::find_if(values.begin(), values.end(), [null](float v) { return v != null; });
    const size_t at = size_t(single - values.begin());
    if (kept == 1 && lines && at < lines->size())
        add_problem(s,
                    "[LOGS] error reading: column %d \"%s\" holds a single value that is not "
                    "NULL, on line %ld; a curve needs two\n",
                    int(row.column) + 1, row.label, long((*lines)[at]) + 1);
    else if (kept == 1)
        add_problem(s,
                    "[LOGS] error reading: column %d \"%s\" holds a single value that is not "
                    "NULL; a curve needs two\n",
                    int(row.column) + 1, row.label);
    else
        add_problem(s, "[LOGS] error reading: column %d \"%s\", entire column MAY be NULL values\n",
                    int(row.column) + 1, row.label);
}

// One row's values, read with the section, resampled into `log`, whose
// samples take the memory of `spare` where it has room, or are the column
// itself (then left empty) where they are its values unchanged. False
// after a problem.
bool build_curve(const logs_page_input& page, const xref_entry& row, curve_samples& values,
                 const row_fault& fault, const curve_inputs& in, reformat_state& s,
                 curve_samples&& spare, well_log& log) {
    const char* name = row.curve_type.name;
    if (err_code() || fault.kind != row_fault_kind::none) {
        err_clear();
        add_problem(s, "[LOGS] error reading:%s, cannot read input curve @ line #%ld, column %d\n",
                    name, fault.line, fault.field);
        note_field(s, in.text, fault);
        return false;
    }
    curve_samples own_depths;
    double step = in.step;
    if (!in.column_depths && !parameter_depths(page, s, long(values.size()), own_depths, step))
        return false;
    const curve_samples& depths = in.column_depths ? *in.column_depths : own_depths;
    const std::vector<double>& exact = *in.exact_depths;
    resampled_curve r =
        in.column_depths && !exact.empty()
            ? resample_column(exact.data(), long(exact.size()), values, step, in.null,
                              page.fill_gaps, std::move(spare))
            : resample_column(depths.data(), long(depths.size()), values, step, in.null,
                              page.fill_gaps, std::move(spare), in.column_depths ? in.grid : nullptr);
    if (err_code()) err_show_clear("ReformatNew()", ERR_PASS, "retrieve logs curve", nullptr);
    if (r.samples.empty()) {
        report_unsampled(s, row, values, in.null, in.lines);
        return false;
    }
    describe_curve(log, row, r, step, s.units);
    return true;
}

// Every column the run needs, in one pass over the section: the depth
// column first in column mode, then the column of each imported row.
section_rows read_log_rows(const text_store& text, const logs_page_input& page,
                           std::span<const xref_entry> rows, float null) {
    section_request request;
    request.first_line = page.first_line;
    request.last_line = page.last_line;
    request.delimiter = page.delimiter;
    request.rule = page.depth_from_column ? row_rule::by_key : row_rule::every_line;
    if (page.depth_from_column) request.columns.push_back({page.depth_column.start, false, null});
    for (const xref_entry& row : rows)
        if (xref_row_imported(row)) request.columns.push_back({row.column, false, null});
    return read_section_rows(text, request);
}

// The curves of the well that is updated, with their samples.
std::vector<well_log> well_curves(const logs_target& target, reformat_state& s) {
    std::vector<well_log> curves;
    r3_handle h = WELL_OPEN(target.well_path, R3_MODE_READ);
    if (h <= 0) {
        err_clear();
        add_problem(s, "[LOGS] Cannot read update well: %s\n", target.well_identifier);
        return curves;
    }
    WELL_GETALLCURVE(h, CRV_GET_ALL, &curves, WELL_DATA_SET);
    if (err_code()) {
        err_clear();
        add_problem(s, "[LOGS] Cannot read update well: %s\ncurve list...\n", target.well_identifier);
        curves.clear();
    }
    well_close(h);
    err_clear();
    return curves;
}

// The input null of the page; false when its text is no number (the null
// then stays the default).
bool input_null(const logs_page_input& page, float& null) {
    null = ascii_null_default;
    if (page.null_value.empty()) return true;
    double value = 0;
    if (!number_in(page.null_value, value)) return false;
    null = float(value);
    return true;
}

// The new curves, one per imported row, in row order.
std::vector<well_log> build_curves(const logs_page_input& page, std::span<const xref_entry> rows,
                                   section_rows& read, const curve_inputs& in, reformat_state& s) {
    std::vector<well_log> curves;
    if (s.abort) return curves;
    size_t column = in.column_depths ? 1 : 0;
    // Each column, once resampled, lends its memory to the next curve's
    // samples, so that the curves mostly fill memory already in use; a
    // column that became its curve's samples lends none.
    curve_samples spent;
    for (const xref_entry& row : rows) {
        if (!xref_row_imported(row)) continue;
        curves.emplace_back();
        curve_samples values = std::move(read.numbers[column]);
        bool built = build_curve(page, row, values, read.column_faults[column], in, s,
                                 std::move(spent), curves.back());
        spent = std::move(values);
        ++column;
        if (!built) break;
    }
    return curves;
}

// Labels and the final curve array, once the curves are built.
void settle_labels(const logs_target& target, std::span<const xref_entry> rows,
                   std::vector<well_log>&& fresh, std::vector<well_log>&& existing,
                   reformat_state& s) {
    build_label_set(s.labels, int(existing.size()), existing.data(), rows);
    int settled = resolve_curve_labels(target.window, s.labels);
    if (err_code()) err_show_clear("ReformatNew()", ERR_PASS, "resolve curve labels", nullptr);
    if (!settled) {
        // Not a problem of the file: the run ends as the user asked.
        s.cancelled = 1;
        s.abort = 1;
        return;
    }
    // A label that shows nothing would give a curve no name anyone can see.
    bool unseen = false;
    for (const new_curve_label& c : s.labels.incoming) {
        char32_t first = 0;
        if (c.import != 1 || !shows_nothing(c.label, first)) continue;
        add_problem(s, "%s", unseen_label_note(c.source, c.label, first).c_str());
        unseen = true;
    }
    if (unseen) return;
    if (assemble_curve_array(s.labels, std::move(existing), std::move(fresh), s.curves) <= 0)
        add_problem(s, "[LOGS] User has picked NO Curve Label selections!\n");
}

} // namespace

logs_page_input read_logs_page(dt_page& page) {
    logs_page_input in;
    plat::hwnd h = page.handle();
    in.depth_from_column = plat::is_dlg_button_checked(h, LOGS_PARAMETER_MODE) != plat::bst_checked;
    if (const dt_descriptor* d = page.descriptor_of(LOGS_DEPTH_COLUMN)) in.depth_column = *d;
    in.first_line = page.first_data_line();
    in.last_line = page.last_data_line();
    in.delimiter = page.delimiter();
    in.start_depth = plat::dlg_item_text(h, LOGS_START_DEPTH);
    in.sample_interval = plat::dlg_item_text(h, LOGS_INTERVAL);
    in.resample_to = plat::dlg_item_text(h, LOGS_RESAMPLE);
    in.null_value = plat::dlg_item_text(h, LOGS_NULL);
    in.fill_gaps = plat::is_dlg_button_checked(h, LOGS_FILL_GAPS) == plat::bst_checked;
    return in;
}

int reformat_logs(const text_store& text, const logs_page_input& page,
                  std::span<const xref_entry> rows, const logs_target& target,
                  reformat_state& s) {
    try {
        float null = ascii_null_default;
        const bool null_ok = input_null(page, null);
        section_rows read = read_log_rows(text, page, rows, null);
        curve_samples depths;
        std::vector<double> exact;
        depth_grid_memo grid;
        curve_inputs in{text, nullptr, 0, &exact, null, &grid, &read.lines};
        if (page.depth_from_column) {
            if (!column_depths(text, read, page, s, depths, in.step, exact, grid)) return 0;
            in.column_depths = &depths;
        }
        if (!null_ok) add_problem(s, "[LOGS] Curve Data Null Value invalid\n");
        std::vector<well_log> fresh = build_curves(page, rows, read, in, s);
        std::vector<well_log> existing;
        if (target.update) existing = well_curves(target, s);
        if (!s.abort) settle_labels(target, rows, std::move(fresh), std::move(existing), s);
    } catch (const std::bad_alloc&) {
        add_problem(s, "[LOGS] Not enough free memory to reformat curves\n");
    }
    return s.cancelled ? 0 : 1;
}

int ReformatLogs(CFenwoldDlg& dlg, reformat_state& state) {
    dt_page& page = dlg.page(TAB_LOGS);
    logs_target target{dlg.handle(), dlg.update_flag == 1, dlg.well_path, dlg.well_identifier};
    return reformat_logs(dlg.preview(), read_logs_page(page), page.xref_entries(), target, state);
}
