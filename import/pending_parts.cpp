// The commands of the import dialog whose parts are not in this build yet:
// Reformat and the template commands. Each says so to the
// user. A part that arrives replaces its function here with the real one.
#include "import/fenwold_dlg.h"
#include "platform/ui/message_box.h"

#include <string>

namespace {

void not_available(plat::hwnd dialog, const char* command) {
    std::string text = std::string(command) + " is not available in this build.";
    plat::message_box(dialog, text.c_str(), fenwold_box_caption,
                      plat::mb_ok | plat::mb_iconinformation);
}

} // namespace

void CFenwoldDlg::OnReformat() {
    not_available(handle(), "Reformat");
}

void CFenwoldDlg::LoadTemplate() {
    not_available(handle(), "Loading a template");
}

void CFenwoldDlg::SaveTemplate() {
    not_available(handle(), "Saving a template");
}

int CFenwoldDlg::ApplyTemplate() {
    return 0; // no template can have been loaded
}

// The steps of Reformat that are not in this build yet: each fails with the
// out-of-memory answer or a pending error, so a run never writes a well.
#include "import/reformat_steps.h"
#include "store/errors.h"

int fill_well_dd(plat::hwnd, char* well_path, well_header*, const char*) {
    well_path[0] = '\0';
    return 0;
}

int ReformatTops(CFenwoldDlg&, tops_set&, int32_t, float, int32_t& failing) {
    failing = 0;
    return REFORMAT_NO_MEMORY;
}

int ReformatCheckShots(CFenwoldDlg&, cshot_list&, int32_t, float, int32_t& failing) {
    failing = 0;
    return REFORMAT_NO_MEMORY;
}

int ReformatTVD(CFenwoldDlg&, tvd_data&, int32_t, float, int32_t& failing) {
    failing = 0;
    return REFORMAT_NO_MEMORY;
}

int ReformatDeviation(CFenwoldDlg&, int, deviation&, int32_t, float, int32_t& failing) {
    failing = 0;
    return REFORMAT_NO_MEMORY;
}

int reformat_dev_2_tvd(int32_t, tvd_data&, const deviation&) {
    return 0;
}

void sav_well(reformat_state&) {
    err_set("sav_well", 1000001, "", "");
}
