// The column lists of the data-type pages.
#include "import/pages/dt_column_list.h"

#include "import/pages/dt_descriptor.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/ui/window_extras.h"

#include <algorithm>
#include <charconv>
#include <string>

// Fills, sets and reads a combo box whose entries are the texts "1", "2" and so on, so an entry's
// index equals its field counted from 0. A field past the last entry exists only as typed text, so
// reading parses the box's text instead of asking for the selection.
void dt_fill_column_list(plat::hwnd combo, int32_t field_count) {
    plat::send_message(combo, plat::cb_resetcontent, 0, 0);
    const int32_t listed = std::min(field_count, dt_column_list_limit);
    for (int32_t n = 1; n <= listed; ++n)
        plat::send_message(combo, plat::cb_addstring, 0,
                           reinterpret_cast<intptr_t>(std::to_string(n).c_str()));
    plat::set_combo_typing(combo, field_count > listed);
}

void dt_show_column(plat::hwnd combo, int32_t field) {
    const auto count = int32_t(plat::send_message(combo, plat::cb_getcount, 0, 0));
    if (field >= 0 && field < count) {
        plat::send_message(combo, plat::cb_setcursel, uintptr_t(field), 0);
        return;
    }
    // Deselects first, so a negative field leaves no entry selected. With 10000 entries, field
    // 10000 fails the range test above and appears as the text "10001".
    plat::send_message(combo, plat::cb_setcursel, uintptr_t(intptr_t(-1)), 0);
    if (field >= 0) plat::set_window_text(combo, std::to_string(long(field) + 1).c_str());
}

int32_t dt_shown_column(plat::hwnd combo, int32_t field_count) {
    char text[24] = "";
    const int length = plat::get_window_text(combo, text, sizeof text);
    const char* first = text;
    const char* last = text + std::max(length, 0);
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    long n = 0;
    auto [end, ec] = std::from_chars(first, last, n);
    // The whole trimmed text must be a number from 1 to field_count: "12" gives 11, while "",
    // "12a" and "0" give dt_unset.
    if (ec != std::errc() || end != last || n < 1 || n > field_count) return dt_unset;
    return int32_t(n - 1);
}
