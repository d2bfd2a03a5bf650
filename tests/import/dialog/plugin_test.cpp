// The plug-in library as a host sees it: loaded by path, it exports
// import_fenwold with C linkage and keeps everything else to itself.
#include "platform/sys/library.h"

#include <gtest/gtest.h>

namespace {

TEST(Plugin, ExportsOnlyTheImportEntry) {
    long error = 0;
    plat::module_handle plugin = plat::load_module(FENWOLD_PLUGIN, &error);
    ASSERT_NE(plugin, nullptr) << "error " << error;
    EXPECT_NE(plat::module_function(plugin, "import_fenwold", &error), nullptr);
    for (const char* hidden : {"err_set", "read_sys_ini_key", "fenwold_resources_install",
                               "_ZN11CFenwoldDlgC1Ev"})
        EXPECT_EQ(plat::module_function(plugin, hidden, &error), nullptr) << hidden;
    plat::free_module(plugin);
}

} // namespace
