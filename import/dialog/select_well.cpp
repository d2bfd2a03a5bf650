// "Select Well...": the well to update is chosen in the work-area selector
// and its name, KB elevation and units are shown, read-only, on the well
// information page.
#include "import/dialog/fenwold_dlg.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "workarea/selector/wa_selector.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int most_wells_picked = 100;

// The user's one chosen well, after asking again while more than one was
// chosen. Empty when the selector was cancelled, came back empty or failed.
std::string pick_one_well(plat::hwnd dialog, char* folder) {
    for (;;) {
        int count = most_wells_picked;
        std::vector<std::string> names;
        int result = work_area_sel(dialog, WASEL_WELLS, &count, folder, &names, nullptr);
        if (err_code()) err_show_clear("OnSelWell()", ERR_PASS, nullptr, nullptr);
        if (result == wasel_cancelled || names.empty()) return {};
        if (names.size() == 1) return names.front();
        plat::message_box(dialog, "Please select only 1 Velk well to update.", fenwold_box_caption,
                          plat::mb_ok | plat::mb_iconinformation);
    }
}

// The info record of the well file; false after showing the fault.
bool read_well_info(const std::string& path, well_info* info) {
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    if (h > 0) WELL_GETINFO(h, info, 0);
    if (h > 0) well_close(h);
    if (h > 0 && err_code() == 0) return true;
    err_show_clear("OnSelWell()", ERR_PASS, nullptr, nullptr);
    return false;
}

} // namespace

void CFenwoldDlg::OnSelWell() {
    std::string path = pick_one_well(handle(), work_area_folder);
    if (path.empty()) return;
    well_info info{};
    if (!read_well_info(path, &info)) return;

    SelectTab(TAB_WELL_INFO);
    show_page(TAB_WELL_INFO);
    preview().set_active(nullptr);
    std::snprintf(well_identifier, sizeof well_identifier, "%s", info.identifier);
    std::snprintf(well_path, sizeof well_path, "%s", path.c_str());

    std::snprintf(chosen_.name, sizeof chosen_.name, "%s", info.name);
    chosen_.kb = info.kb;
    chosen_.units = info.units;
    show_chosen_well_values();
    plat::hwnd winfo = page(TAB_WELL_INFO).handle();
    for (int id : {WINFO_NAME, WINFO_KB_UNITS, WINFO_KB})
        plat::enable_window(plat::get_dlg_item(winfo, id), false);
    plat::set_dlg_item_text(handle(), IDC_WELL_ID, well_identifier);
}

void CFenwoldDlg::show_chosen_well_values() {
    plat::hwnd winfo = page(TAB_WELL_INFO).handle();
    char kb[32];
    std::snprintf(kb, sizeof kb, "%.2f", double(chosen_.kb));
    plat::set_dlg_item_text(winfo, WINFO_NAME, chosen_.name);
    plat::set_dlg_item_text(winfo, WINFO_KB, kb);
    plat::send_dlg_item_message(winfo, WINFO_KB_UNITS, plat::cb_setcursel, chosen_.units != 0 ? 0 : 1, 0);
}
