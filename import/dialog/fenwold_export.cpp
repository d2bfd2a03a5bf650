#include "import/dialog/fenwold_export.h"

#include "import/dialog/fenwold_dlg.h"
#include "resources/resources.h"
#include "store/xsection/xsec_wells.h"
#include "workarea/dictionary/well_attributes.h"
#include "workarea/importing/wa_launchers.h"

#include <cstdio>
#include <memory>

namespace {
CFenwoldApp the_app;
} // namespace

const CFenwoldApp& fenwold_app() {
    return the_app;
}

extern "C" int import_fenwold(plat::hwnd, const char* folder) {
    // The module's own resources answer every lookup of this call.
    fenwold_resources_install();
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
