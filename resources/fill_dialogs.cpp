// The fill selection list: an owner-drawn list of pattern swatches, each
// item twice the dialog's text high, with OK and Cancel. The layout is ours;
// the list's id and kind are what the code relies on.
#include "platform/ui/resources.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

constexpr control_template fill_select[] = {
    listbox(15000, 6, 6, 128, 160, lbs_ownerdrawvariable | lbs_hasstrings),
    defpushbutton(1, "OK", 140, 6, 50, 14),
    pushbutton(2, "Cancel", 140, 24, 50, 14),
};

constexpr uint32_t modeless = ws_popup | ws_caption | ws_sysmenu | ws_visible;

constexpr dialog_template dialogs[] = {
    {"FILL_SELECT_DLG", "Fill Patterns", 0, 0, 196, 172, modeless, 8, fill_select},
};

constexpr resource_table table{dialogs, {}, {}};
} // namespace

const resource_table& fill_dialogs() {
    return table;
}

} // namespace fwres
