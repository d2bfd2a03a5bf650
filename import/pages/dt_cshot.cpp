// The check-shot page's time settings.
#include "import/pages/dt_cshot.h"

#include "import/pages/dt_pages.h"

// Keeps the time direction in the dialog's two buttons alone, while the time unit is held both in
// a stored choice and in its combo box.
DTcshot::DTcshot(AsciiView& view) : dt_page(dt_layout(TAB_CHECK_SHOTS), view) {}

bool DTcshot::one_way() const {
    return plat::is_dlg_button_checked(handle(), CSHOT_ONE_WAY) == plat::bst_checked;
}

void DTcshot::set_one_way(bool one_way) {
    plat::check_dlg_button(handle(), CSHOT_ONE_WAY, one_way ? plat::bst_checked : plat::bst_unchecked);
    // Written as the opposite of the first button, the only one that one_way reads.
    plat::check_dlg_button(handle(), CSHOT_TWO_WAY, one_way ? plat::bst_unchecked : plat::bst_checked);
}

void DTcshot::set_time_unit(int32_t index) {
    *choice_of(CSHOT_TIME_UNIT) = index;
    plat::send_dlg_item_message(handle(), CSHOT_TIME_UNIT, plat::cb_setcursel, uintptr_t(intptr_t(index)), 0);
}
