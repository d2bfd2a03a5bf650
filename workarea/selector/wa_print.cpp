/*
 * Builds a text list of the work area's wells or cross sections and either saves it to a file or
 * prints it. print_work_area drives the run: the options dialog fills in the choices,
 * wasl_list_text makes the whole list as one string, and that string goes to the chosen file or to
 * a temporary one. For the printer, wasl_print_file reads the temporary file back, cuts it into
 * lines and pages, and draws them on the device context. The headings of a saved list are part of
 * its text, while those of a printed list are drawn afresh on each page.
 */
#include "workarea/selector/wa_print.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/dialogs/print_abort.h"
#include "store/base/temp_names.h"
#include "store/xsection/xsec_file.h"
#include "workarea/selector/wa_detail.h"
#include "workarea/list/wa_fields.h"
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_sort.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace plat;

namespace {

constexpr const char* print_name = "print_work_area";

std::string field(const wa_entry& e, const char* label) {
    std::string v;
    wa_get_field(&v, e, label);
    return std::string(wa_trim(v));
}

// Reads a fixed-size character array that may fill its whole width without a terminator; strnlen
// keeps the scan within size.
std::string fixed(const char* text, size_t size) {
    return std::string(wa_trim(std::string_view(text, strnlen(text, size))));
}

std::string line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first call only measures, the second writes into a string of that
// length. The first call uses up its argument list, so the second needs the copy b. A negative or
// zero length gives an empty string.
std::string line(const char* fmt, ...) {
    va_list a, b;
    va_start(a, fmt);
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, fmt, a);
    va_end(a);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, b);
    va_end(b);
    return out;
}

// Zero gives F, and any other value gives M.
char unit_letter(int32_t u) {
    return u ? 'M' : 'F';
}

// Appends one well's curves in the chosen format and closes with a blank line. WASL_CURVES_NONE
// matches neither branch, so nothing is added. In the short format an empty vector still yields a
// line holding just a tab.
void curve_list(std::string& out, const std::vector<well_log>& curves, int format, bool printing) {
    if (format == WASL_CURVES_SHORT) {
        std::string row = "\t";
        bool first = true;
        for (const well_log& c : curves) {
            std::string label = fixed(c.desc.name, sizeof c.desc.name);
            std::string piece = first ? label : ", " + label;
            // Only printed lists wrap, since tabbed_out draws a line without breaking it; a saved
            // list keeps all names in one row. The count takes in the tab as one character and the
            // ", " before the name: a row of 62 plus a piece of 8 makes 70 and stays, a piece of 9
            // starts a new row. The new row begins with the bare label, so the separator is
            // dropped at the break.
            if (printing && !first && row.size() + piece.size() > 70) {
                out += row + "\n";
                row = "\t" + label;
            } else {
                row += piece;
            }
            first = false;
        }
        out += row + "\n\n";
    } else if (format == WASL_CURVES_LONG) {
        for (const well_log& c : curves)
            out += line("\t%-45s%9.3f - %9.3f %c\n", fixed(c.desc.name, sizeof c.desc.name).c_str(),
                        double(c.desc.top_depth), double(c.desc.bottom_depth),
                        unit_letter(c.desc.depth_units));
        out += "\n";
    }
}

void well_lines(std::string& out, const wasl_detail& d, int format, bool printing) {
    // The header may be null; the UWI/API line is then still written, with nothing after its
    // label.
    std::string uwi = d.header ? fixed(d.header->uwi_api, sizeof d.header->uwi_api) : "";
    auto exist = [](int f) { return f ? "exist" : "none"; };
    out += "\tUWI/API:  " + uwi + "\n";
    out += line("\tTops:  %s   Check Shots:  %s   TVD:  %s   Deviation:  %s\n", exist(d.tops),
                exist(d.cshots), exist(d.tvd), exist(d.deviation));
    out += "\tSynthetics:  " +
           (d.synthetics.empty() ? std::string("none") : line("%d set(s)", int(d.synthetics.size()))) +
           "\n";
    curve_list(out, d.curves, format, printing);
}

// Lists the wells of a cross section from the detail already read, and opens the model file again
// only for the curves. If the file can't be opened, the wells are still listed, without curves.
void xsec_lines(std::string& out, const wasl_detail& d, const std::string& path, int format,
                bool printing) {
    if (d.wells.empty()) {
        out += "No well data in model file.\n";
        return;
    }
    r3_handle h = format != WASL_CURVES_NONE ? xsec_open(path.c_str(), R3_MODE_READ) : 0;
    // Clears what a failed open may have left. wasl_list_text tests err_code() after reading each
    // entry, so a leftover error could be taken for bad data in the next one.
    err_clear();
    for (size_t i = 0; i < d.wells.size(); ++i) {
        const well_info& w = d.wells[i].info;
        std::string id = fixed(w.identifier, sizeof w.identifier);
        // The long format prints a depth range on each curve's line, so here the well's own range
        // is left out.
        if (format == WASL_CURVES_LONG)
            out += line("    Well %-4d %-30s\n", int(i + 1), id.c_str());
        else
            out += line("    Well %-4d %-30s  Depths:  %.3f - %.3f %c\n", int(i + 1), id.c_str(),
                        double(w.top_depth), double(w.bottom_depth), unit_letter(w.units));
        if (h > 0) {
            std::vector<well_log> curves;
            // The well index passed here counts from 0, while the list numbers the wells from 1.
            WELL_GETALLCURVE(h, CRV_GET_DESC, &curves, int(i));
            err_clear();
            curve_list(out, curves, format, printing);
        }
    }
    if (h > 0) xsec_close(h);
    out += "\n";
}

} // namespace

// Gives the local time in the layout of asctime, without its closing newline. The day of the month
// is padded to three places, so 5 follows the month as two blanks and a 5. Returns an empty string
// when the local time can't be had.
std::string wasl_now_text() {
    std::tm t{};
    if (!local_time(clock_seconds(), t)) return {};
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return line("%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
}

// Builds the list for all entries. With for_printer set, the two heading lines are left out,
// because wasl_print_file draws its own on every page, and now is not used. Modes that are neither
// wells nor cross sections get one line per entry, with the entry's first value as its name, and
// no detail.
std::string wasl_list_text(const std::string& folder, int mode, const std::vector<wa_entry>& entries,
                           int format, bool for_printer, const std::string& now) {
    std::string out;
    if (!for_printer) {
        out += "Velk Work Area List\t\t" + now + "\n";
        out += line("%s  in  %s", mode == WASEL_XSECS ? "Cross Section Files" : "Well Files",
                    folder.c_str()) +
               "\n";
    }
    bool wells = mode == WASEL_WELLS || mode == WASEL_WELLS_PICK || mode == WASEL_WELLS_MULTI;
    for (const wa_entry& e : entries) {
        std::string name = mode == WASEL_XSECS ? field(e, "XSECNAME") : field(e, "WELLNAME");
        if (!wells && mode != WASEL_XSECS) name = wa_entry_first_value(e);
        out += line("%-30s  Filename:  ", name.c_str()) + field(e, "FILENAME") + "\n";
        if (!wells && mode != WASEL_XSECS) {
            out += "\n";
            continue;
        }
        wasl_detail d;
        int r = mode == WASEL_XSECS ? wasl_xsec_detail(e, folder, &d, nullptr)
                                    : wasl_well_detail(e, folder, &d, nullptr);
        // An entry that can't be read gets a one-line note and the list goes on. The error is
        // cleared so that it does not count against the entries after it.
        if (err_code() || r == WASL_READ_FAILED) {
            err_clear();
            out += "\tBad Data encountered in file: file may be corrupted\n";
        } else if (mode == WASEL_XSECS) {
            xsec_lines(out, d, wa_item_path(folder, field(e, "FILENAME")), format, for_printer);
        } else {
            well_lines(out, d, format, for_printer);
        }
        // Reached after a failed read as well, so whatever was loaded into d before the failure is
        // released too.
        wasl_free_data(&d);
    }
    return out;
}

// ---- printing -----------------------------------------------------------------------------

namespace {

// Measures of one page in device units. font stays null when the context's own font is kept;
// otherwise old_font must be selected back before font is deleted.
struct page_setup {
    int line_height = 1;
    int lines_per_page = 1;
    int ave = 1;
    hfont font = nullptr;
    hgdiobj old_font = nullptr;
};

page_setup measure(hdc dc) {
    page_setup p;
    text_metrics tm;
    get_text_metrics(dc, &tm);
    int horz = get_device_caps(dc, horzres);
    // Makes sure about 80 average characters fit across the page, shrinking the font in proportion
    // when they don't. On a page 600 wide with characters 10 wide and 20 high only 60 fit, so the
    // new font is 600 / 80 = 7 wide and 20 * 7 / 10 = 14 high. The metrics are then read again, as
    // the line height and tab stops depend on the font in use.
    if (tm.ave_char_width > 0 && horz / tm.ave_char_width < 80) {
        int width = std::max(1, horz / 80);
        int height = tm.height * width / std::max(1, int(tm.ave_char_width));
        p.font = create_font(height, width, 0, 0, fw_normal, 0, 0, 0, 0, 3, 0, 1,
                             variable_pitch | 0x20, "Arial");
        p.old_font = select_object(dc, p.font);
        get_text_metrics(dc, &tm);
    }
    // The lower bound of 1 here keeps the division on the next line from dividing by zero.
    p.line_height = std::max(1, int(tm.height + tm.external_leading));
    p.lines_per_page = std::max(1, get_device_caps(dc, vertres) / p.line_height);
    p.ave = std::max(1, int(tm.ave_char_width));
    return p;
}

// Text with tabs at 5, 10, ... 30 average characters, then every 5.
void tabbed_out(hdc dc, int x, int y, const std::string& text, int ave) {
    int at = 0;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        std::string piece = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!piece.empty()) {
            text_out(dc, x + at, y, piece.c_str(), int(piece.size()));
            int32_t cx = 0, cy = 0;
            get_text_extent(dc, piece.c_str(), int(piece.size()), &cx, &cy);
            at += cx;
        }
        if (tab == std::string::npos) return;
        int step = 5 * ave;
        // Moves to the next stop strictly to the right, so a tab always advances. With ave 8 the
        // step is 40: position 0 goes to 40, 39 goes to 40, and 40 goes to 80.
        at = (at / step + 1) * step;
        start = tab + 1;
    }
}

// Blank lines are kept, but a closing newline adds no extra line: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reports progress to the current modeless dialog and does nothing when there is none. A wparam of
// 2 carries a text pointer, 1 a percentage.
void send_box(unsigned wparam, intptr_t lparam) {
    if (hwnd box = current_modeless_dialog()) send_message(box, PRT_ABORT_MESSAGE, wparam, lparam);
}

} // namespace

// Prints a list file page by page and returns 0, or -1 when the file can't be read or the document
// or a page can't be started. A stop by the user is not an error and also returns 0. The context
// stays the caller's to delete; the font that measure may have selected into it is removed here.
int wasl_print_file(hwnd owner, hdc dc, const std::string& path, int mode, const std::string& folder) {
    std::string text;
    if (!read_file(path, text)) {
        err_warn_clear(print_name, ERR_CREATE, path.c_str(), nullptr);
        return -1;
    }
    std::vector<std::string> lines = split_lines(text);
    page_setup p = measure(dc);
    // Six lines of each page are kept free: two headings and a blank line above the list, three
    // lines below it. A page of 66 lines thus holds 60 list lines, in rows 3 to 62.
    int body = std::max(1, p.lines_per_page - 6);
    int count = int(lines.size());
    // Whole pages only: a list that fills its last page exactly gets no
    // blank page after it.
    int pages = std::max(1, (count + body - 1) / body);
    prt_abort_init(owner, "Print Work Area", dc);
    doc_info info{"H.V.X.:  Print Work Area"};
    int result = 0;
    std::string now = wasl_now_text();
    std::string second = line("%s  in  %s", mode == WASEL_XSECS ? "Cross Section Files" : "Well Files",
                              folder.c_str());
    if (start_doc(dc, &info) <= 0) {
        result = -1;
    } else {
        int done = 0;
        // The stop request is tested between pages only, so a page already begun is finished
        // first.
        for (int page = 0; page < pages && !prt_abort_user_abort(); ++page) {
            if (start_page(dc) <= 0) {
                result = -1;
                break;
            }
            std::string progress = line("%d of %d", page, pages);
            // The pointer refers to a string local to this pass of the loop, so the receiver must
            // use the text before the message returns.
            send_box(2, reinterpret_cast<intptr_t>(progress.c_str()));
            tabbed_out(dc, 0, 0, line("Velk Work Area List\t\t%s\t\tPage %d.", now.c_str(), page + 1), p.ave);
            tabbed_out(dc, 0, p.line_height, second, p.ave);
            // done runs on across pages while i restarts at the top of each; the test against
            // count ends the last page early.
            for (int i = 0; i < body && done < count; ++i, ++done) {
                tabbed_out(dc, 0, (3 + i) * p.line_height, lines[size_t(done)], p.ave);
                // Held at 99 while lines are being drawn; 100 is sent once, after the page loop.
                int percent = std::min(99, (done + 1) * 100 / std::max(1, count));
                send_box(1, percent);
            }
            if (end_page(dc) < 0) break;
        }
        send_box(1, 100);
        if (prt_abort_user_abort())
            abort_doc(dc);
        else if (result == 0)
            end_doc(dc);
    }
    prt_abort_end(owner);
    if (p.font) {
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a context.
        select_object(dc, p.old_font);
        delete_object(p.font);
    }
    return result;
}

namespace {

// A temporary file of our own for the list to print from.
std::string temporary_list() {
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
    char* name = nullptr;
    gettempfile(dir.c_str(), "txt", &name);
    std::string path = name ? name : "";
    std::free(name);
    err_clear();
    return path;
}

} // namespace

// folder is joined directly to file names here and in the options dialog, so it must end with a
// separator.
void print_work_area(hwnd dialog, const std::string& folder, int mode,
                     const std::vector<wa_entry>& entries) {
    if (entries.empty()) {
        message_box(dialog,
                    mode == WASEL_WELLS ? "There currently are NO well files in this directory"
                                        : "There currently are NO cross-section files in this directory",
                    "Work Area Selector", mb_ok | mb_iconerror);
        return;
    }
    wasl_print_options options;
    options.mode = mode;
    // Goes in as the folder; on OK the dialog replaces it with the full name of the list file.
    options.path = folder;
    if (modal_parm_dialog(wasl_print_dlg, WA_PRINT_TEMPLATE, dialog,
                          reinterpret_cast<intptr_t>(&options)) != idc_ok) {
        err_clear();
        return;
    }
    std::string path = options.save_to_file ? options.path : temporary_list();
    hcursor before = set_cursor(load_cursor(nullptr, idc_wait));
    // The text depends on its destination: a list for the printer has no headings and wraps its
    // short curve rows, a saved one has both headings and unbroken rows.
    std::string text = wasl_list_text(folder, mode, entries, options.format, !options.save_to_file,
                                      wasl_now_text());
    bool written = !path.empty() && replace_file(path, text);
    set_cursor(before);
    if (!written) {
        err_warn_clear(print_name, ERR_CREATE, path.c_str(), nullptr);
        return;
    }
    if (options.save_to_file) {
        std::string done = "Finished printing Work Area list in:\n" + path;
        message_box(dialog, done.c_str(), "Work Area List", mb_ok | mb_iconwarning);
        return;
    }
    print_dialog_params params;
    params.owner = dialog;
    // With this flag the print dialog hands back a device context, which has to be deleted here
    // after printing.
    params.flags = pd_returndc;
    params.output_file = folder + (mode == WASEL_XSECS ? "xsection_list.pdf" : "well_list.pdf");
    if (print_dlg(&params) && params.dc) {
        wasl_print_file(wa_owner_window(1, dialog), params.dc, path, mode, folder);
        delete_dc(params.dc);
    }
    // Only the printer path gets here, so path is the temporary file; it is removed even when the
    // print dialog was cancelled.
    std::remove(path.c_str());
}

// ---- the options dialog ----------------------------------------------------------------------

namespace {

wasl_print_options* options_of(hwnd dialog) {
    return reinterpret_cast<wasl_print_options*>(get_window_data(dialog));
}

void enable_path(hwnd dialog, bool on) {
    enable_window(get_dlg_item(dialog, WA_PRINT_PATH), on);
    enable_window(get_dlg_item(dialog, WA_PRINT_BROWSE), on);
}

} // namespace

// Dialog procedure for the print options. It keeps the caller's options pointer in the window data
// from wm_initdialog on and writes to it only on OK, so a cancelled dialog leaves the options as
// they came.
intptr_t wasl_print_dlg(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    int filtered = help_dlg_filter(dialog, msg, wparam, lparam, WA_PRINT_HELP, "printing_contents.htm");
    // A result below 2 means the help filter has settled the message and is the value to return;
    // otherwise the handling goes on here.
    if (filtered < 2) return filtered;
    if (msg == wm_initdialog) {
        auto* o = reinterpret_cast<wasl_print_options*>(lparam);
        set_window_data(dialog, lparam);
        const char* name = "well_list.txt";
        if (o->mode == WASEL_XSECS) {
            set_window_text(dialog, "Print Cross Section List");
            name = "xsection_list.txt";
        } else {
            set_window_text(dialog, "Print Well List");
            // A well list has no choice without curves, so that button is hidden; the default set
            // below is the short format in either mode.
            show_window(get_dlg_item(dialog, WA_PRINT_NONE), sw_hide);
        }
        std::string path = o->path + name;
        set_dlg_item_text(dialog, WA_PRINT_PATH, path.c_str());
        check_radio_button(dialog, WA_PRINT_TO_PRINTER, WA_PRINT_TO_FILE, WA_PRINT_TO_FILE);
        // The call clears every button from the first id to the last and checks the third, so the
        // id of the short format must lie between the other two.
        check_radio_button(dialog, WA_PRINT_NONE, WA_PRINT_LONG, WA_PRINT_SHORT);
        return 1;
    }
    if (msg != wm_command) return 0;
    wasl_print_options* o = options_of(dialog);
    switch (loword(wparam)) {
    case WA_PRINT_TO_PRINTER:
        enable_path(dialog, false);
        return 1;
    case WA_PRINT_TO_FILE:
        enable_path(dialog, true);
        return 1;
    case WA_PRINT_BROWSE: {
        std::string path = dlg_item_text(dialog, WA_PRINT_PATH);
        // Cancelling the file dialog empties only the local copy, so the box keeps the path it
        // had.
        if (wasl_browse_list_file(&path, dialog) == 0) set_dlg_item_text(dialog, WA_PRINT_PATH, path.c_str());
        return 1;
    }
    case WA_PRINT_HELP:
        help_show(dialog, nullptr, HELP_TOPIC, WA_PRINT_HELP, "printing_contents.htm");
        return 1;
    case idc_ok:
        // The path is kept whole: a work-area folder may be 1023 characters.
        o->path = dlg_item_text(dialog, WA_PRINT_PATH);
        o->save_to_file = is_dlg_button_checked(dialog, WA_PRINT_TO_FILE) == bst_checked;
        // The short format is what remains when neither of the other two buttons is checked.
        o->format = is_dlg_button_checked(dialog, WA_PRINT_NONE) == bst_checked   ? WASL_CURVES_NONE
                    : is_dlg_button_checked(dialog, WA_PRINT_LONG) == bst_checked ? WASL_CURVES_LONG
                                                                                   : WASL_CURVES_SHORT;
        end_dialog(dialog, idc_ok);
        return 1;
    case idc_cancel:
        end_dialog(dialog, idc_cancel);
        return 1;
    default:
        return 0;
    }
}

// Asks for the list file's name, starting from *path. Returns 0 with the chosen name in *path, or
// 1 with *path emptied when none was chosen.
int wasl_browse_list_file(std::string* path, hwnd owner) {
    // The file dialog writes its answer into this buffer, which also carries the suggested name
    // in. A name longer than 1023 characters is cut to fit.
    std::vector<char> file(1024, '\0');
    std::snprintf(file.data(), file.size(), "%s", path->c_str());
    std::string folder = *path;
    // The starting folder is what precedes the last separator of either kind: "work/list.txt"
    // gives "work", and a bare file name gives an empty folder.
    size_t cut = folder.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    open_file_name ofn;
    ofn.owner = owner;
    // Pairs of label and pattern, each ended by a zero character; the literal's own terminator
    // supplies the second zero that closes the list.
    ofn.filter = "ASCII Text Files (*.TXT)\0*.TXT\0All Files(*.*)\0*.*\0";
    ofn.file = file.data();
    ofn.max_file = unsigned(file.size());
    ofn.initial_dir = folder.c_str();
    ofn.title = "Save Workarea List Text File";
    ofn.flags = ofn_pathmustexist | ofn_hidereadonly | ofn_overwriteprompt;
    if (!get_save_file_name(&ofn)) {
        path->clear();
        return 1;
    }
    *path = file.data();
    return 0;
}
