// Import templates: the Load and Save commands of the import dialog, the
// apply that Select ASCII repeats for every new file, and the readers and
// writers of the template file.
#include "import/dialog/import_template.h"

#include "import/pages/dt_cshot.h"
#include "import/dialog/fenwold_dlg.h"
#include "platform/sys/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/dialogs/parmfile.h"
#ifdef FENWOLD_EARLIER
#include "legacy/parmfile/parmfile_dlg.h"
#include "store/dialogs/dialogs.h"
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The section pages in the order a template holds them; the check-shot
// time settings are written and read between CSHOT's keys and its check,
// and TVD comes last.
struct template_section {
    const char* name;
    dt_tab tab;
    size_t keys; // descriptors kept in the file
};

constexpr template_section pages_before_tvd[] = {
    {"LOGS_DATA_SECTION", TAB_LOGS, 7},
    {"TOPS_DATA_SECTION", TAB_TOPS, 5},
    {"DEVXYZ_DATA_SECTION", TAB_DEV_XYZ, 6},
    {"DEVIAD_DATA_SECTION", TAB_DEV_IAD, 6},
    {"CSHOT_DATA_SECTION", TAB_CHECK_SHOTS, 6},
};
constexpr template_section tvd_section = {"TVD_DATA_SECTION", TAB_TVD, 5};

constexpr int time_unit_count = 2; // seconds, milliseconds
constexpr int kb_unit_count = 2;   // metres, feet
constexpr int edit_read_size = 256; // what the pages themselves read of a section edit

const char* const template_extensions[] = {"tpl"};
const char* const template_descriptions[] = {"Template File"};

const char* const report_head = "Your currently loaded template could not be applied because:\n\n";

// ---- values ----

std::string read_key(const std::string& file, const char* section, const char* key,
                     const char* fallback) {
    return plat::profile_value(file, section, key).value_or(fallback);
}

// A whole number at the start of a text (blanks and one sign allowed); the
// fallback when there is none or it does not fit 32 bits.
int32_t leading_int(std::string_view text, int32_t fallback) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return fallback;
    if (text[i] == '+') ++i;
    int32_t value = fallback;
    const char* begin = text.data() + i;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end != begin ? value : fallback;
}

// A combo-box index from the file: one of `count` entries, or `fallback`.
int32_t list_index(std::string_view text, int32_t count, int32_t fallback) {
    int32_t value = leading_int(text, fallback);
    return value >= 0 && value < count ? value : fallback;
}

// The descriptor kind a section choice gives its end; 0 for none.
dt_desc_kind kind_of_choice(int32_t choice) {
    if (choice == DT_CHOICE_IDENT) return DT_IDENT;
    if (choice == DT_CHOICE_LINE) return DT_LINE;
    return dt_desc_kind(0);
}

std::string edit_text(plat::hwnd page, int id) {
    char text[edit_read_size] = "";
    plat::get_dlg_item_text(page, id, text, sizeof text);
    return text;
}

int combo_selection(plat::hwnd page, int id) {
    return int(plat::send_dlg_item_message(page, id, plat::cb_getcursel, 0, 0));
}

bool write_key(const std::string& file, const char* section, const char* key,
               const std::string& value) {
    return plat::write_profile_string(section, key, value.c_str(), file.c_str()) == 1;
}

// ---- the pages ----

// One section page from the file: its box, choices and positions, then the
// page's own check against the loaded text. False when the page refused.
bool apply_page(CFenwoldDlg& dlg, const std::string& file, const template_section& s,
                std::string& report, bool with_time_settings) {
    dt_page& page = dlg.page(s.tab);
    std::vector<dt_descriptor>& desc = page.descriptors();
    int32_t start = -1, end = -1;
    ReadTemplateSection(file, s.name, start, end, page.handle(), page.layout().import_box, desc);
    std::string start_ident, end_ident;
    ReadTemplateKeys(file, std::min(s.keys, desc.size()), desc, s.name, start_ident, end_ident);
    // A file's edge has no position of its own to keep.
    if (desc.size() >= 2) {
        if (start == DT_CHOICE_EDGE) desc[0].line = desc[0].start = desc[0].end = dt_file_edge;
        if (end == DT_CHOICE_EDGE) desc[1].line = desc[1].start = desc[1].end = dt_file_edge;
    }

    if (auto* cshot = with_time_settings ? dynamic_cast<DTcshot*>(&page) : nullptr) {
        int32_t unit = list_index(read_key(file, "CHECKSHOT_TYPES", "TIME_UNIT", "0"),
                                  time_unit_count, -1);
        if (unit >= 0) cshot->set_time_unit(unit);
        cshot->set_one_way(leading_int(read_key(file, "CHECKSHOT_TYPES", "TIMEWAY", "0"), 0) != 0);
    }

    return page.apply_section(report, start, end, start_ident.c_str(), end_ident.c_str()) != 0;
}

// A chosen file that the template path can hold; otherwise the user is
// told and nothing changes.
bool template_path_fits(const char* chosen, const char* command) {
    if (std::strlen(chosen) < fenwold_template_path_size) return true;
    std::string text = std::string(chosen) + "\n(a template path holds at most " +
                       std::to_string(fenwold_template_path_size - 1) + " characters)";
    err_set(command, ERR_PATH, text.c_str(), nullptr);
    err_show_clear(command, ERR_PASS, nullptr, nullptr);
    return false;
}

parmfile_dlg_params template_block(const char* user_folder) {
    parmfile_dlg_params block{};
    std::snprintf(block.path, sizeof block.path, "%s", user_folder);
    block.count = 1;
    block.extensions = template_extensions;
    block.descriptions = template_descriptions;
    return block;
}

// The Load or Save parameter-file dialog of this build for a template. The
// earlier build has dialogs of its own, owned by the import dialog.
void run_template_dialog(plat::hwnd owner, parmfile_dlg_params& block, bool save) {
#ifdef FENWOLD_EARLIER
    block.descriptions = nullptr;
    if (save)
        modal_parm_dialog(SParmFileDlgProc, "SaveParmFileDB", owner,
                          reinterpret_cast<intptr_t>(&block));
    else
        modal_parm_dialog(LParmFileDlgProc, "LoadParmFileDB", owner,
                          reinterpret_cast<intptr_t>(&block));
#else
    (void)owner;
    if (save)
        save_prmfile_dlg(0, &block);
    else
        load_prmfile_dlg(0, &block);
#endif
}

} // namespace

// ---- reading ----

void ReadTemplateSection(const std::string& file, const char* section, int32_t& start_choice,
                         int32_t& end_choice, plat::hwnd page, int import_box,
                         std::vector<dt_descriptor>& desc) {
    int32_t import = leading_int(read_key(file, section, "IMPORT", "0"), 0);
    plat::check_dlg_button(page, import_box, import ? plat::bst_checked : plat::bst_unchecked);

    std::string value = read_key(file, section, "DATA_SECTION", "-1,-1");
    size_t comma = value.find(',');
    start_choice = list_index(value, DT_CHOICE_LINE + 1, -1);
    end_choice = comma == std::string::npos
                     ? -1
                     : list_index(std::string_view(value).substr(comma + 1), DT_CHOICE_LINE + 1, -1);
    const int32_t choices[] = {start_choice, end_choice};
    for (size_t i = 0; i < 2 && i < desc.size(); ++i)
        if (dt_desc_kind kind = kind_of_choice(choices[i])) desc[i].kind = kind;
}

void ReadTemplateKeys(const std::string& file, size_t count, std::vector<dt_descriptor>& desc,
                      const char* section, std::string& start_ident, std::string& end_ident) {
    for (size_t i = 0; i < count && i < desc.size(); ++i) {
        dt_descriptor& d = desc[i];
        const std::string value = read_key(file, section, d.key, template_missing_key);
        // line,start,end[,identifier]: the identifier is the rest, commas and all.
        std::string_view rest = value;
        int32_t fields[3] = {dt_unset, dt_unset, dt_unset};
        bool more = true;
        for (int32_t& field : fields) {
            if (!more) break;
            size_t comma = rest.find(',');
            field = leading_int(rest.substr(0, comma), dt_unset);
            more = comma != std::string_view::npos;
            rest = more ? rest.substr(comma + 1) : std::string_view();
        }
        const std::string ident = more ? std::string(rest) : std::string();
        if (d.kind == DT_IDENT && i == 0) start_ident = ident;
        if (d.kind == DT_IDENT && i == 1) end_ident = ident;
        d.line = fields[0];
        d.start = fields[1];
        d.end = fields[2];
    }
}

// ---- writing ----

bool WriteTemplateSection(const std::string& file, const char* section, plat::hwnd page,
                          int start_combo, int end_combo, int import_box) {
    const bool import = plat::is_dlg_button_checked(page, import_box) == plat::bst_checked;
    const std::string choices = std::to_string(combo_selection(page, start_combo)) + "," +
                                std::to_string(combo_selection(page, end_combo));
    return write_key(file, section, "IMPORT", import ? "1" : "0") &&
           write_key(file, section, "DATA_SECTION", choices);
}

bool WriteTemplateKeys(const std::string& file, size_t count,
                       const std::vector<dt_descriptor>& desc, const char* section,
                       plat::hwnd page, int start_edit, int end_edit) {
    for (size_t i = 0; i < count && i < desc.size(); ++i) {
        const dt_descriptor& d = desc[i];
        std::string value = std::to_string(d.line) + "," + std::to_string(d.start) + "," +
                            std::to_string(d.end);
        if (d.kind == DT_IDENT) value += "," + edit_text(page, i == 0 ? start_edit : end_edit);
        if (!write_key(file, section, d.key, value)) return false;
    }
    return true;
}

bool WriteTemplate(CFenwoldDlg& dlg, const std::string& file) {
    // What the well information page shows, even before it was read back.
    int kb_units = combo_selection(dlg.page(TAB_WELL_INFO).handle(), WINFO_KB_UNITS);
    if (kb_units < 0) kb_units = dlg.kb_units;
    // VERSION marks the file as current, so that the Load dialog's upgrade of
    // old parameter files leaves its name alone.
    bool ok = write_key(file, "OWNER", "OWNER", template_owner) &&
              write_key(file, "OWNER", "VERSION", "3.0") &&
              write_key(file, "WELLINFO", "KB_UNIT", std::to_string(kb_units));
    auto write_page = [&](const template_section& s) {
        dt_page& page = dlg.page(s.tab);
        const dt_page_layout& l = page.layout();
        return WriteTemplateSection(file, s.name, page.handle(), l.start_combo, l.end_combo,
                                    l.import_box) &&
               WriteTemplateKeys(file, s.keys, page.descriptors(), s.name, page.handle(),
                                 l.start_edit, l.end_edit);
    };
    for (const template_section& s : pages_before_tvd)
        ok = ok && write_page(s);
    if (ok) {
        plat::hwnd cshot = dlg.page(TAB_CHECK_SHOTS).handle();
        const bool one_way = plat::is_dlg_button_checked(cshot, CSHOT_ONE_WAY) == plat::bst_checked;
        ok = write_key(file, "CHECKSHOT_TYPES", "TIME_UNIT",
                       std::to_string(combo_selection(cshot, CSHOT_TIME_UNIT))) &&
             write_key(file, "CHECKSHOT_TYPES", "TIMEWAY", one_way ? "1" : "0");
    }
    ok = ok && write_page(tvd_section);
    if (!ok) err_set("WriteTemplate()", ERR_WRITE, file.c_str(), nullptr);
    return ok;
}

// ---- the commands ----

int CFenwoldDlg::ApplyTemplate() {
    const std::string file = template_path;
    if (read_key(file, "OWNER", "OWNER", "UNKNOWN") != template_owner) return 0;
    if (update_flag == 0) {
        int32_t units = list_index(read_key(file, "WELLINFO", "KB_UNIT", "0"), kb_unit_count, -1);
        if (units >= 0) {
            kb_units = units;
            // Only the units control: a KB typed but not yet read stays.
            plat::send_dlg_item_message(page(TAB_WELL_INFO).handle(), WINFO_KB_UNITS,
                                        plat::cb_setcursel, uintptr_t(units), 0);
        }
    }
    std::string report = report_head;
    bool problem = false;
    for (const template_section& s : pages_before_tvd)
        problem |= !apply_page(*this, file, s, report, s.tab == TAB_CHECK_SHOTS);
    problem |= !apply_page(*this, file, tvd_section, report, false);
    if (!problem) return 1;
    plat::message_box(handle(), report.c_str(), fenwold_box_caption,
                      plat::mb_ok | plat::mb_iconwarning);
    return 0;
}

void CFenwoldDlg::LoadTemplate() {
    if (preview_.file_path().empty()) {
        plat::message_box(handle(), "Please select an ASCII file before loading a template.",
                          fenwold_box_caption, plat::mb_ok | plat::mb_iconinformation);
        return;
    }
    parmfile_dlg_params block = template_block(user_folder);
    run_template_dialog(handle(), block, false);
    if (err_code()) {
        err_show_clear("LoadTemplate()", ERR_PASS, nullptr, nullptr);
        return;
    }
    if (block.count == -1 || !block.path[0]) return;
    if (!template_path_fits(block.path, "LoadTemplate()")) return;

    preview_.set_top_line(0);
    preview_.set_left_column(0);
    plat::set_scroll_pos(item(IDC_PREVIEW_VBAR), plat::sb_ctl, 0, true);
    plat::set_scroll_pos(item(IDC_PREVIEW_HBAR), plat::sb_ctl, 0, true);
    for (dt_tab tab : {TAB_LOGS, TAB_TOPS, TAB_CHECK_SHOTS, TAB_DEV_IAD, TAB_DEV_XYZ, TAB_TVD})
        page(tab).reset_page();
    std::memcpy(template_path, block.path, std::strlen(block.path) + 1); // fits, see above
    if (ApplyTemplate())
        plat::message_box(handle(), "Your template was correctly loaded...", fenwold_box_caption,
                          plat::mb_ok | plat::mb_iconwarning);
    preview_.invalidate();
}

void CFenwoldDlg::SaveTemplate() {
    if (preview_.file_path().empty()) {
        plat::message_box(handle(), "Please select an ASCII file before saving a template.",
                          fenwold_box_caption, plat::mb_ok | plat::mb_iconinformation);
        return;
    }
    parmfile_dlg_params block = template_block(user_folder);
    run_template_dialog(handle(), block, true);
    if (err_code()) {
        err_show_clear("SaveTemplate()", ERR_PASS, nullptr, nullptr);
        return;
    }
    if (block.count == -1 || !block.path[0]) return;
    if (!template_path_fits(block.path, "SaveTemplate()")) return;
    // The template path names a file that holds this template, or stays.
    if (!WriteTemplate(*this, block.path)) {
        err_show_clear("SaveTemplate()", ERR_PASS, nullptr, nullptr);
        return;
    }
    std::memcpy(template_path, block.path, std::strlen(block.path) + 1); // fits, see above
}
