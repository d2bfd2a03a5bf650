#include "import/dialog/fenwold_export.h"

#include "display/bodies/xsec_geometry.h"
#include "display/seismic/seismic_register.h"
#include "display/timedepth/td_register.h"
#include "import/dialog/fenwold_dlg.h"
#include "resources/resources.h"
#include "store/xsection/xsec_wells.h"
#include "workarea/dictionary/well_attributes.h"
#include "workarea/importing/wa_launchers.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {
CFenwoldApp the_app;

// The record store reads whole wells and cross sections through routines
// of the display code, which it cannot link: the display code hands them
// over once, when the library is first entered.
void display_routines_register() {
    static std::once_flag once;
    std::call_once(once, [] {
        td_register();
        xsec_geometry_register();
        seismic_register();
    });
}

} // namespace

const CFenwoldApp& fenwold_app() {
    return the_app;
}

extern "C" int import_fenwold(plat::hwnd, const char* folder) {
    // The module's own resources answer every lookup of this call.
    fenwold_resources_install();
    display_routines_register();
    // The library's call back into the work-area code: a cross-section well
    // without a header record gets one built from its attribute entries.
    xsec_set_header_builder(transfer_from_ddinfo);
    // The selector's Import button starts the imports of this library.
    wa_importing_install();
    auto dialog = std::make_unique<CFenwoldDlg>();
    std::snprintf(dialog->work_area_folder, sizeof dialog->work_area_folder, "%s",
                  folder ? folder : "");
    intptr_t result = dialog->do_modal(0);
    dialog.reset();
    return result == plat::idc_ok ? 1 : 0;
}
