// The seven data-type pages of the import dialog by tab: their tables and
// the factory the dialog makes them with. Each table carries the section,
// the columns, the values, the datums and the lists of its page; the page
// classes add what is their own. A kind of data without a class of its own
// yet gets the common page over its table.
#pragma once
#include "import/pages/dt_page.h"

#include <memory>

// Tab indexes, in the order of the tabs.
enum dt_tab : int {
    TAB_WELL_INFO = 0,
    TAB_LOGS = 1,
    TAB_TOPS = 2,
    TAB_CHECK_SHOTS = 3,
    TAB_TVD = 4,
    TAB_DEV_XYZ = 5,
    TAB_DEV_IAD = 6,
};
constexpr int dt_tab_count = 7;

// The tab texts.
extern const char* const dt_tab_texts[dt_tab_count];

const dt_page_layout& dt_layout(dt_tab tab);
std::unique_ptr<dt_page> make_dt_page(dt_tab tab, AsciiView& view);

// Controls of the well information page that the dialog reads and sets.
enum : int { WINFO_KB = 1501, WINFO_NAME = 1502, WINFO_KB_UNITS = 1505 };
// The check-shot page's time radios and time unit list, and the tops
// page's datum edit.
enum : int { CSHOT_ONE_WAY = 1311, CSHOT_TWO_WAY = 1312, CSHOT_TIME_UNIT = 1306, TOPS_DATUM = 1154 };
