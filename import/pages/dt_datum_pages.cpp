// The datum pages over their tables.
#include "import/pages/dt_datum_pages.h"

#include "import/pages/dt_pages.h"

// Builds each datum page by handing the layout of its tab to dt_datum_page, so the pages differ
// only in their tables.
DTtops::DTtops(AsciiView& view) : dt_datum_page(dt_layout(TAB_TOPS), view) {}
DTtvd::DTtvd(AsciiView& view) : dt_datum_page(dt_layout(TAB_TVD), view) {}
DTdevxyz::DTdevxyz(AsciiView& view) : dt_datum_page(dt_layout(TAB_DEV_XYZ), view) {}
DTdeviad::DTdeviad(AsciiView& view) : dt_datum_page(dt_layout(TAB_DEV_IAD), view) {}
