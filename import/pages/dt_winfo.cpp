// The well information page's handlers: entering its two edits.
#include "import/pages/dt_winfo.h"

#include "import/pages/dt_pages.h"
#include "platform/ui/dialog.h"

DTwinfo::DTwinfo(AsciiView& view) : dt_page(dt_layout(TAB_WELL_INFO), view) {}

void DTwinfo::reset_page() {
    datum_values()[0] = 0.0f;
    dt_page::reset_page();
    plat::set_dlg_item_text(handle(), WINFO_KB, "0.0");
}

bool DTwinfo::on_command(int id, unsigned code, plat::hwnd) {
    if (busy() || code != plat::en_setfocus) return false;
    if (id != WINFO_NAME && id != WINFO_KB) return false;
    on_field_enter(id);
    return true;
}

void DTwinfo::on_field_enter(int id) {
    if (id == refused_) {
        refused_ = 0; // the user comes back to mend the value
    } else {
        plat::data_exchange dx(handle(), true);
        do_data_exchange(dx);
        if (dx.failed()) {
            refused_ = dx.last_control(); // the focus is on its way there
            return;
        }
    }
    dt_descriptor* d = descriptor_of(id);
    activate(d);
    if (id == WINFO_NAME && dt_resolved(*d)) view().ensure_visible(false, d->line - 1, d->start);
    view().invalidate();
}
