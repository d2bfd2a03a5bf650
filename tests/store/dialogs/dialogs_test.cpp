// Dialog creation with the library's reports.
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "store/dialogs/dialogs.h"
#include "store/base/errors.h"

#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;

constexpr control_template controls[] = {
    ctl::defpushbutton(idc_ok, "OK", 6, 6, 50, 14),
    ctl::pushbutton(idc_cancel, "Cancel", 60, 6, 50, 14),
};
constexpr dialog_template dialogs[] = {
    {"STORE_TEST_DLG", "Store test", 0, 0, 120, 26, ds_modalframe | ws_caption | ws_visible, 8,
     controls},
};
constexpr resource_table table{dialogs, {}, {}};

// Holds the value that arrived with the initialisation message, so a test can see that its
// parameter reached the procedure.
intptr_t last_init = 0;
bool report_on_init = false;

intptr_t test_proc(hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == wm_initdialog) {
        last_init = lp;
        // Only records the error; the dialog is not ended here, so how the report affects the
        // result is up to the routine that created it.
        if (report_on_init) err_set("test_proc", ERR_READ, "in the dialog", nullptr);
        return 1;
    }
    if (m == wm_command && (loword(wp) == idc_ok || loword(wp) == idc_cancel)) {
        // 17 differs from the 0 of Cancel and from the -1 of a failed modal call, so a test can
        // tell the three apart.
        end_dialog(dlg, loword(wp) == idc_ok ? 17 : 0);
        return 1;
    }
    return 0;
}

class LibraryDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        // The test's templates are registered under the library's own module, where a dialog
        // opened without a parent finds them.
        register_resources(fenwold_resources_install(), &table);
        err_clear();
        report_on_init = false;
        last_init = 0;
    }
    void TearDown() override { err_clear(); }
};

std::string top_name() {
    // The newest entry is at depth - 1 and entry 0 is the oldest. An empty list gives an empty
    // name.
    return err_depth() ? err_entry_at(err_depth() - 1)->name : "";
}

TEST_F(LibraryDialogs, ModalFormsReturnTheEndCodeAndTraceAReport) {
    struct {
        const char* what;
        bool parm;
        bool report;
        intptr_t expected;
        int depth;
    } cases[] = {
        {"plain", false, false, 17, 0},
        {"plain, procedure reported", false, true, 17, 2},
        {"with value", true, false, 17, 0},
        {"with value, procedure reported", true, true, -1, 2},
    };
    // Both forms add their own entry on top of the procedure's, hence depth 2, while the code
    // stays the procedure's ERR_READ. They differ in the result: modal_dialog still returns the
    // 17, but modal_parm_dialog gives -1.
    for (auto& c : cases) {
        err_clear();
        report_on_init = c.report;
        // Has to be queued before the call, since a modal dialog does not return until something
        // ends it.
        t::on_next_dialog([](t::dialog_driver& d) { d.click(idc_ok); });
        intptr_t r = c.parm ? modal_parm_dialog(test_proc, "STORE_TEST_DLG", 0, 99)
                            : modal_dialog(test_proc, "STORE_TEST_DLG", 0);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_EQ(err_depth(), c.depth) << c.what;
        if (c.report) {
            EXPECT_EQ(err_code(), ERR_READ) << c.what;
            EXPECT_EQ(top_name(), c.parm ? "modal_parm_dialog" : "modal_dialog") << c.what;
        }
        if (c.parm) {
            EXPECT_EQ(last_init, 99) << c.what;
        }
    }
}

TEST_F(LibraryDialogs, FailuresAreReportedUnderTheRoutinesName) {
    EXPECT_EQ(modal_dialog(nullptr, "STORE_TEST_DLG", 0), -1);
    EXPECT_EQ(err_code(), 0) << "no procedure: -1 at once, nothing reported";

    EXPECT_EQ(modal_dialog(test_proc, "NO_SUCH_DLG", 0), -1);
    EXPECT_EQ(err_code(), ERR_DIALOG);
    EXPECT_EQ(top_name(), "modal_dialog");

    // The template can also be given by number, and a number that is not found fails just like an
    // unknown name.
    EXPECT_EQ(modal_parm_dialog(test_proc, 31999, 0, 1), -1);
    EXPECT_EQ(top_name(), "modal_parm_dialog");

    // The modeless forms return a window, so their failure value is 0 and not -1.
    EXPECT_EQ(modeless_dialog(nullptr, test_proc, "NO_SUCH_DLG", 0), 0u);
    EXPECT_EQ(top_name(), "modeless_dialog");

    EXPECT_EQ(modeless_parm_dialog(nullptr, test_proc, "NO_SUCH_DLG", 0, 1), 0u);
    EXPECT_EQ(err_code(), ERR_DIALOG);
    EXPECT_EQ(top_name(), "modeless_parm_dialog");
}

TEST_F(LibraryDialogs, ModelessFormsHandBackTheDialog) {
    hwnd dlg = modeless_parm_dialog(nullptr, test_proc, "STORE_TEST_DLG", 0, 5);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(last_init, 5);
    EXPECT_EQ(err_code(), 0);
    // A modeless dialog outlives the call that made it, so the caller has to destroy it.
    destroy_window(dlg);

    report_on_init = true;
    // Here the form without a value fails too when the procedure reports, unlike modal_dialog,
    // which still returns its end code.
    EXPECT_EQ(modeless_dialog(nullptr, test_proc, "STORE_TEST_DLG", 0), 0u);
    EXPECT_EQ(err_code(), ERR_READ);
    EXPECT_EQ(top_name(), "modeless_dialog");
}

TEST_F(LibraryDialogs, TheTemplateComesFromTheParentsModule) {
    // Only the address matters: it serves as a module handle that differs from all others.
    static char other_module;
    static constexpr resource_table empty{};
    register_resources(&other_module, &empty);
    // The parent is made from the template itself and not by name, so it can belong to a module
    // whose table is empty.
    hwnd parent = create_dialog_indirect(&other_module, dialogs[0], 0, test_proc, 0);
    ASSERT_NE(parent, 0u);
    EXPECT_EQ(modal_dialog(test_proc, "STORE_TEST_DLG", parent), -1)
        << "the parent's module lacks it";
    EXPECT_EQ(err_code(), ERR_DIALOG);
    destroy_window(parent);
}

} // namespace
