// The plug-in's one export. The caller (the suite's host, or the import
// utility that loads "fenwold" by name) passes its window, which is not
// used, and the work-area folder (at most 1023 characters). The call runs
// the import dialog modally and returns 1 when it ended with OK, else 0;
// since Reformat leaves the dialog open, a caller learns what was imported
// from the work area's list and the settings key REFORMAT/NEW_WAENTRY.
#pragma once
#include "platform/types.h"

extern "C" __attribute__((visibility("default"))) int import_fenwold(plat::hwnd caller,
                                                                     const char* folder);

// The module's application object, made when the library loads. It does
// nothing of its own: no code of the module runs before the export.
class CFenwoldApp {
  public:
    CFenwoldApp() = default;
    virtual ~CFenwoldApp() = default;
};

const CFenwoldApp& fenwold_app();
