// The import dialog: start-up, the settings folders, the well radios, the
// tabs and their pages, loading a file, scrolling the preview, help, close.
#include "import/dialog/fenwold_dlg.h"

#include "import/ipc/ipc_link.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window.h"
#include "platform/ui/window_extras.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/base/paths.h"
#include "store/base/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int help_topic = 1209;
// The pages lie over the tab control, below its row of tabs.
constexpr int tab_row_height = 25;
constexpr int page_inset = 2;

// The order the dialog makes the pages in, and the order it resets them.
constexpr dt_tab creation_order[] = {TAB_WELL_INFO, TAB_CHECK_SHOTS, TAB_DEV_IAD, TAB_DEV_XYZ,
                                     TAB_LOGS,      TAB_TOPS,        TAB_TVD};
constexpr dt_tab reset_order[] = {TAB_WELL_INFO, TAB_CHECK_SHOTS, TAB_DEV_IAD, TAB_LOGS,
                                  TAB_TOPS,      TAB_TVD,         TAB_DEV_XYZ};

} // namespace

CFenwoldDlg::CFenwoldDlg() : dialog_base(IDD_FENWOLD) {
    for (int tab = 0; tab < dt_tab_count; ++tab)
        pages_[size_t(tab)] = make_dt_page(dt_tab(tab), preview_);
}

CFenwoldDlg::~CFenwoldDlg() {
    destroy();
    for (int tab = dt_tab_count - 1; tab >= 0; --tab)
        pages_[size_t(tab)].reset();
    if (icon_) plat::destroy_icon(icon_);
}

// ---- start-up ----

bool CFenwoldDlg::on_init_dialog() {
    dialog_base::on_init_dialog();
    icon_ = plat::load_icon(instance(), IDI_FENWOLD);
    plat::set_window_icon(handle(), instance(), IDI_FENWOLD);

    byte_order_detect();
    ipc_attach(handle(), ipc_fenwold_slot);
    err_init(instance(), handle(), fenwold_box_caption, "fenwold");
    err_clear();
    if (!check_help_setup(help_init(instance(), "reformat.chm", nullptr, 58))) return false;
    ReadPaths();
    plat::check_radio_button(handle(), IDC_NEW_WELL, IDC_UPDATE_WELL, IDC_NEW_WELL);
    for (int tab = 0; tab < dt_tab_count; ++tab)
        plat::tab_insert_item(tabs_, tab, dt_tab_texts[tab]);
    create_pages();
    place_pages();

    plat::show_window(page(TAB_WELL_INFO).handle(), plat::sw_show);
    plat::check_dlg_button(page(TAB_CHECK_SHOTS).handle(), CSHOT_ONE_WAY, plat::bst_checked);
    plat::check_dlg_button(page(TAB_CHECK_SHOTS).handle(), CSHOT_TWO_WAY, plat::bst_unchecked);
    for (auto& p : pages_)
        plat::enable_window(p->handle(), false);

    current_tab = 0;
    update_flag = 1; // so that the switch to a new well takes effect
    OnNewWell();

    preview_.init_view();
    plat::show_window(preview_.handle(), plat::sw_show);
    return true;
}

// A help set-up that failed with a report pending ends the dialog: the
// report is shown and the caller gets the cancel id, while its own message
// loop goes on untouched.
bool CFenwoldDlg::check_help_setup(int help_result) {
    if (help_result == 0 || err_code() == 0) return true;
    err_show_clear("OnInitDialog()", ERR_PASS, nullptr, nullptr);
    end_dialog(plat::idc_cancel);
    return false;
}

void CFenwoldDlg::create_pages() {
    for (dt_tab tab : creation_order) {
        page(tab).create(handle());
        if (tab == TAB_LOGS) {
            page(tab).set_user_folder(user_folder);
            page(tab).clear_cross_reference();
            page(tab).set_kb_units_copy(1);
        }
    }
}

void CFenwoldDlg::place_pages() {
    plat::rect r;
    plat::get_window_rect(tabs_, &r);
    plat::point corner{r.left, r.top};
    plat::screen_to_client(handle(), &corner);
    int x = corner.x + page_inset, y = corner.y + tab_row_height;
    int w = r.width() - 2 * page_inset, h = r.height() - tab_row_height - page_inset;
    for (auto& p : pages_)
        plat::move_window(p->handle(), x, y, w, h, true);
}

void CFenwoldDlg::do_data_exchange(plat::data_exchange& dx) {
    preview_.attach(handle(), IDC_PREVIEW, IDC_PREVIEW_VBAR, IDC_PREVIEW_HBAR);
    tabs_ = item(IDC_TABS);
    plat::ddx_scroll(dx, IDC_PREVIEW_VBAR, vscroll_pos);
    plat::ddx_scroll(dx, IDC_PREVIEW_HBAR, hscroll_pos);
}

void CFenwoldDlg::ReadPaths() {
    const char* keys[] = {"USER_PATH", "IMPORT_PATH"};
    char* values[2] = {};
    read_sys_ini_section("K47", keys, values, 2);
    char* members[] = {user_folder, import_folder};
    const char* missing[] = {"Error: reading USER_PATH from mdl_sys.ini",
                             "Error: reading IMPORT_PATH from mdl_sys.ini"};
    for (int i = 0; i < 2; ++i) {
        members[i][0] = '\0';
        if (!values[i]) {
            err_show_clear("ReadPaths()", ERR_ARGUMENT, missing[i], nullptr);
            continue;
        }
        if (validate_path2(values[i], members[i], int(fenwold_path_size)) != 0) {
            // A folder that is not there: the report says which.
            members[i][0] = '\0';
            err_show_clear("ReadPaths()", ERR_PASS, nullptr, nullptr);
        }
    }
    for (char* v : values)
        std::free(v);
}

// ---- the well radios ----

void CFenwoldDlg::OnNewWell() {
    if (update_flag == 0) return;
    update_flag = 0;
    plat::enable_window(item(IDC_SELECT_WELL), false);
    plat::set_dlg_item_text(handle(), IDC_WELL_ID, "New Velk Well");
    // The well picked for an update is forgotten, and so are its values on
    // the page: a new well starts from its own.
    if (well_identifier[0]) show_new_well_values();
    well_path[0] = '\0';
    well_identifier[0] = '\0';
    plat::hwnd winfo = page(TAB_WELL_INFO).handle();
    for (int id : {WINFO_NAME, WINFO_KB_UNITS, WINFO_KB})
        plat::enable_window(plat::get_dlg_item(winfo, id), true);
}

void CFenwoldDlg::OnUpdateWell() {
    if (update_flag == 1) return;
    update_flag = 1;
    plat::enable_window(item(IDC_SELECT_WELL), true);
    plat::set_dlg_item_text(handle(), IDC_WELL_ID, "None currently selected.");
    well_path[0] = '\0';
    well_identifier[0] = '\0';
    plat::hwnd winfo = page(TAB_WELL_INFO).handle();
    for (int id : {WINFO_NAME, WINFO_KB_UNITS, WINFO_KB})
        plat::enable_window(plat::get_dlg_item(winfo, id), false);
}

// The well information page of a well not written yet: no name, a KB of
// 0 in metres.
void CFenwoldDlg::show_new_well_values() {
    plat::hwnd winfo = page(TAB_WELL_INFO).handle();
    plat::set_dlg_item_text(winfo, WINFO_NAME, "");
    plat::set_dlg_item_text(winfo, WINFO_KB, "0.0");
    plat::send_dlg_item_message(winfo, WINFO_KB_UNITS, plat::cb_setcursel, 0, 0);
    kb_elevation = 0.0f;
    kb_units = 0;
}

// ---- tabs ----

void CFenwoldDlg::SelectTab(int index) {
    plat::tab_set_cur_sel(tabs_, index);
    plat::notify_header n{tabs_, uintptr_t(IDD_FENWOLD), plat::tcn_selchange};
    plat::send_message(handle(), plat::wm_notify, IDD_FENWOLD, reinterpret_cast<intptr_t>(&n));
}

void CFenwoldDlg::show_page(dt_tab tab) {
    plat::show_window(page(tab).handle(), plat::sw_show);
    for (int other = 0; other < dt_tab_count; ++other)
        if (other != tab) plat::show_window(page(dt_tab(other)).handle(), plat::sw_hide);
}

bool CFenwoldDlg::exchange_well_info(bool save) {
    plat::data_exchange dx(page(TAB_WELL_INFO).handle(), save);
    float kb = kb_elevation;
    plat::ddx_text(dx, WINFO_KB, kb);
    plat::ddv_min_max(dx, kb, -99999.0f, 99999.0f);
    if (save && !dx.failed()) kb_elevation = kb;
    plat::ddx_cb_index(dx, WINFO_KB_UNITS, kb_units);
    return !dx.failed();
}

void CFenwoldDlg::OnTabSelChange() {
    int selected = plat::tab_get_cur_sel(tabs_);
    if (selected < 0 || selected >= dt_tab_count) return;
    current_tab = selected;
    dt_tab tab = dt_tab(selected);
    exchange_well_info(true);
    show_page(tab);
    preview_.set_active(nullptr);
    // The logs page hands the KB units on to its curve cross-reference.
    page(TAB_LOGS).set_kb_units_copy(kb_units);
    if (tab == TAB_LOGS) plat::set_focus(page(tab).handle());
    if (tab != TAB_WELL_INFO && tab != TAB_LOGS) page(tab).take_kb(kb_elevation, kb_units);
    preview_.invalidate();
}

bool CFenwoldDlg::on_notify(const plat::notify_header& header, intptr_t& result) {
    if (header.id != uintptr_t(IDC_TABS) || header.code != plat::tcn_selchange) return false;
    OnTabSelChange();
    result = 0;
    return true;
}

// ---- loading a file ----

void CFenwoldDlg::OnSelectAscii() {
    char chosen[fenwold_path_size] = "";
    plat::open_file_name ofn;
    ofn.owner = handle();
    ofn.filter = "All Files (*.*) \0*.*\0\0";
    ofn.file = chosen;
    ofn.max_file = sizeof chosen;
    ofn.initial_dir = import_folder[0] ? import_folder : nullptr;
    ofn.title = "Open ASCII File:";
    ofn.flags = plat::ofn_hidereadonly | plat::ofn_filemustexist;
    ofn.def_ext = "*.*";
    if (!plat::get_open_file_name(&ofn)) return;

    // The file is read before anything else changes, so that a refused one
    // leaves the dialog showing the file it had.
    std::string previous = preview_.file_path();
    preview_.set_owner(handle());
    preview_.set_file_path(chosen);
    if (!preview_.PreloadAscii()) {
        preview_.set_file_path(previous);
        return;
    }
    page(TAB_LOGS).clear_cross_reference();
    char drive[3], folder[fenwold_path_size], name[256], ext[256];
    path_split(chosen, drive, folder, name, ext);
    std::string where = std::string(drive) + folder;
    where.resize(std::min(where.size(), sizeof import_folder - 1));
    std::memcpy(import_folder, where.c_str(), where.size() + 1);
    plat::set_dlg_item_text(page(TAB_WELL_INFO).handle(), WINFO_KB, "0.0");
    kb_elevation = 0.0f;
    // No datum of the last file's well is left: each page takes the new
    // well's KB when it is shown.
    for (dt_tab tab : reset_order) {
        plat::enable_window(page(tab).handle(), true);
        page(tab).reset_page();
        if (tab != TAB_WELL_INFO) page(tab).reset_datums(); // its datum is the KB, reset above
    }
    plat::set_dlg_item_text(handle(), IDC_ASCII_PATH, chosen);
    preview_.set_top_line(0);
    preview_.set_left_column(0);
    plat::set_scroll_pos(item(IDC_PREVIEW_VBAR), plat::sb_ctl, 0, true);
    plat::set_scroll_pos(item(IDC_PREVIEW_HBAR), plat::sb_ctl, 0, true);
    preview_.TranslateAscii();
    // A new file names no well of its own: a new well's name is typed or
    // picked again, while the well picked for an update stays with its values.
    if (update_flag == 0 || !well_identifier[0])
        plat::set_dlg_item_text(page(TAB_WELL_INFO).handle(), WINFO_NAME, "");
    else
        show_chosen_well_values();
    SelectTab(TAB_WELL_INFO);
    exchange_well_info(true);
    show_page(TAB_WELL_INFO);
    preview_.set_active(nullptr);

    if (template_path[0] && ApplyTemplate())
        plat::message_box(handle(), "Your template was correctly loaded...", fenwold_box_caption,
                          plat::mb_ok | plat::mb_iconwarning);
    preview_.invalidate();
}

// ---- scrolling the preview ----

bool CFenwoldDlg::on_vscroll(unsigned code, int, plat::hwnd bar) {
    scroll_preview(true, code, bar);
    return true;
}

bool CFenwoldDlg::on_hscroll(unsigned code, int, plat::hwnd bar) {
    scroll_preview(false, code, bar);
    return true;
}

void CFenwoldDlg::scroll_preview(bool vertical, unsigned code, plat::hwnd bar) {
    if (preview_.file_path().size() <= 1) return;
    const int64_t total = vertical ? preview_.line_count() : preview_.longest_line();
    const int64_t visible = vertical ? preview_.visible_lines() : preview_.visible_columns();
    if (total <= visible) return;
    const int64_t last = total - visible;
    const int64_t p = vertical ? preview_.top_line() : preview_.left_column();
    int64_t next = p;
    switch (code) {
    case plat::sb_lineup:
        if (p > 0) next = p - 1;
        break;
    case plat::sb_linedown:
        if (p < last) next = p + 1;
        break;
    case plat::sb_pageup:
        next = std::max<int64_t>(0, p - visible);
        break;
    case plat::sb_pagedown:
        next = p + 2 * visible <= total ? p + std::min(visible, last) : last;
        break;
    case plat::sb_thumbtrack: {
        // The thumb's place in full; the message carries only 16 bits of it.
        plat::scroll_info info;
        plat::get_scroll_info(bar, plat::sb_ctl, &info);
        next = std::clamp<int64_t>(info.track_position, 0, last);
        break;
    }
    case plat::sb_top:
        next = 0;
        break;
    case plat::sb_bottom:
        next = last;
        break;
    default:
        return;
    }
    if (next == p) return;
    if (vertical)
        preview_.set_top_line(uint32_t(next));
    else
        preview_.set_left_column(uint32_t(next));
    plat::set_scroll_pos(bar, plat::sb_ctl, int(next), true);
    preview_.invalidate();
}

// ---- help, close, painting, messages ----

void CFenwoldDlg::OnHelp() {
    help_show(handle(), help_default_file(), HELP_TOPIC, help_topic, nullptr);
}

void CFenwoldDlg::OnClose() {
    preview_.release_text();
    page(TAB_LOGS).clear_cross_reference();
    // The slot is left here too, so that a closed dialog is never left
    // registered in the link with a window that is gone.
    ipc_detach();
    end_dialog(plat::idc_cancel);
}

bool CFenwoldDlg::on_command(int id, unsigned code, plat::hwnd) {
    if (code != plat::bn_clicked) return false;
    switch (id) {
    case IDC_SELECT_ASCII:
        OnSelectAscii();
        return true;
    case IDC_SELECT_WELL:
        OnSelWell();
        return true;
    case IDC_NEW_WELL:
        OnNewWell();
        return true;
    case IDC_UPDATE_WELL:
        OnUpdateWell();
        return true;
    case IDC_LOAD_TEMPLATE:
        LoadTemplate();
        return true;
    case IDC_SAVE_TEMPLATE:
        SaveTemplate();
        return true;
    case IDC_HELP_BUTTON:
        OnHelp();
        return true;
    default:
        return false;
    }
}

bool CFenwoldDlg::on_paint() {
    if (!plat::is_iconic(handle())) return false;
    plat::paint_struct ps;
    plat::hdc dc = plat::begin_paint(handle(), &ps);
    plat::send_message(handle(), plat::wm_iconerasebkgnd, reinterpret_cast<uintptr_t>(dc), 0);
    plat::rect r = ps.paint;
    int size = plat::get_system_metrics(plat::sm_cxicon);
    plat::draw_icon(dc, (r.width() - size + 1) / 2, (r.height() - size + 1) / 2, icon_);
    plat::end_paint(handle(), &ps);
    return true;
}

intptr_t CFenwoldDlg::on_query_drag_icon() {
    return reinterpret_cast<intptr_t>(icon_);
}

// Messages no handler took belong to the inter-process link first.
intptr_t CFenwoldDlg::def_window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (ipc_dispatch(handle(), msg, wparam, lparam, plat::idc_cancel)) return 1;
    // F1 anywhere in the dialog shows what its Help button shows.
    if (msg == plat::wm_help) {
        OnHelp();
        return 1;
    }
    return dialog_base::def_window_proc(msg, wparam, lparam);
}
