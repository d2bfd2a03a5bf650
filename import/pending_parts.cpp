// The commands of the import dialog whose parts are not in this build yet:
// the template commands. Each says so to the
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

void CFenwoldDlg::LoadTemplate() {
    not_available(handle(), "Loading a template");
}

void CFenwoldDlg::SaveTemplate() {
    not_available(handle(), "Saving a template");
}

int CFenwoldDlg::ApplyTemplate() {
    return 0; // no template can have been loaded
}
