// The plug-in library: its code lies in the subsystems' libraries; this
// unit only names the export so that the linker keeps it and all it needs.
#include "import/dialog/fenwold_export.h"

namespace {
[[maybe_unused]] int (*const kept_export)(plat::hwnd, const char*) = &import_fenwold;
}
