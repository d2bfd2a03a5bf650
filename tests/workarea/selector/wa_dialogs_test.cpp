// The small dialogs of the work-area list: well identifier and the name of
// an imported item.
#include "store/dialogs/dialogs.h"
#include "tests/workarea/selector/selector_fixture.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/list/project_mode.h"
#include "workarea/selector/wa_dialogs.h"

namespace {
using namespace seltest;
using namespace plat;

// The buffer is both input and output: the dialog shows the identifier it holds and writes the new
// one back on OK.
TEST(WellIdDialog, AnEmptyIdentifierIsRefusedAndTheTypedOneKept) {
    t::start_ui();
    fenwold_resources_install();
    char id[64] = "100/01-02-003-04W5/0-LONGER-THAN";
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Well ID");
        // The identifier has 32 characters, and the dialog shows the first 27, up to "LONGER".
        EXPECT_EQ(d.text(WELLID_DEFAULT), std::string("100/01-02-003-04W5/0-LONGER-THAN").substr(0, 27));
        d.press_escape(); // no way out but OK
        EXPECT_TRUE(d.is_open());
        // OK on an empty field gives a warning and keeps the dialog open, so the next identifier
        // is typed into the same dialog.
        d.type(WELLID_EDIT, "");
        d.click(idc_ok);
        EXPECT_TRUE(d.is_open());
        d.type(WELLID_EDIT, "NEW-ID-7");
        d.save_png("wa-well-id");
        d.click(idc_ok);
    });
    EXPECT_EQ(modal_parm_dialog(chgwelid, "CHANGE_WELLID_DLG", 0, reinterpret_cast<intptr_t>(id)), 0);
    EXPECT_STREQ(id, "NEW-ID-7");
    ASSERT_EQ(t::boxes().size(), 1u) << "the warning of the empty identifier";
}

using EntryNameDialog = selector_area;

// Each case takes a name and a file, free or already in use. A taken file is replaced by a
// generated name without asking, while a taken dictionary name needs the user's consent.
TEST_F(EntryNameDialog, TakenFilesGetNewNamesOrAQuestion) {
    data_dict dict = watest::make_dict("Township", DD_WELL);
    // New file names are built from this template with the attribute list, so both are passed
    // along in the request.
    std::snprintf(dict.header.filename_template, dd_template_size, "WELLNAME:_5_V_2");
    std::vector<ddinfo_entry> list = {watest::attr("WELLNAME:", "Alpha")};
    struct {
        int kind;
        const char* name;
        const char* file;
        int answer;
        int result;
        bool new_file;
    } cases[] = {
        {1, "Fresh", "fresh.wr3", 0, 1, false},     // file free: accepted as it is
        {1, "Fresh", "alpha1.wr3", 0, 1, true},     // file taken: a generated name
        {4, "Township", "other.ddx", id_no, 0, false},  // name taken: asked, refused
        {4, "New", "wcdn_twp.ddx", 0, 1, true},     // file taken: a new dictionary file
    };
    for (auto& c : cases) {
        wa_name_request r;
        r.kind = c.kind;
        std::snprintf(r.name, sizeof r.name, "%s", c.name);
        std::snprintf(r.file, sizeof r.file, "%s", c.file);
        r.folder = wa_dir;
        // The request only borrows the dictionary and the list; the test keeps them until after
        // the loop.
        r.dict = &dict;
        r.list = list.data();
        r.list_count = int(list.size());
        // An answer is queued only where a question is expected, so that none is left over for a
        // later case.
        if (c.answer) t::answer_next_box(c.answer);
        t::on_next_dialog([&](t::dialog_driver& d) {
            EXPECT_EQ(d.text(WA_NAME_DEFAULT), c.name);
            if (c.kind == 1) d.save_png("wa-edit-entry-name");
            d.click(idc_ok);
            // Refusing the question returns to the open dialog. Without this cancel the modal call
            // would not come back; the result stays 0.
            if (d.is_open()) d.click(idc_cancel);
        });
        modal_parm_dialog(wa_name_dlg, "EDIT_ENT_DLG", 0, reinterpret_cast<intptr_t>(&r));
        EXPECT_EQ(r.result, c.result) << c.name << " " << c.file;
        // Whether the file was renamed is told by comparing the request's file with the one it
        // started with.
        EXPECT_EQ(std::string(r.file) != c.file, c.new_file) << c.name << " " << c.file << " -> " << r.file;
    }
    dd_free(&dict);
}

// Kind 0 is a cross section, and both the caption and the label follow it. No dictionary or
// attributes are given, and cancelling leaves the result at 0.
TEST_F(EntryNameDialog, CaptionNamesTheKind) {
    wa_name_request r;
    r.kind = 0;
    std::snprintf(r.name, sizeof r.name, "North");
    r.folder = wa_dir;
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Edit Cross Section Name");
        EXPECT_EQ(d.text(WA_NAME_LABEL), "Cross Section Name:");
        d.click(idc_cancel);
    });
    modal_parm_dialog(wa_name_dlg, "EDIT_ENT_DLG", 0, reinterpret_cast<intptr_t>(&r));
    EXPECT_EQ(r.result, 0);
}

using ProjectSelector = selector_area;

// In project mode the selector offers the workspaces under the project's folder instead of the
// folder list. Each has its own work area list, and picking a workspace loads that list.
TEST_F(ProjectSelector, WorkspacesOfTheProjectReplaceTheFolders) {
    std::string project = dir.file("project") + "/";
    for (const char* ws : {"east", "west"}) {
        std::filesystem::create_directories(project + ws);
        // Each workspace folder gets an empty .wsp file next to its list.
        fwtest::write_bytes(project + ws + "/velk.wsp", "");
    }
    write_list({entry("WELLNAME:", "East 1", "wcdn_twp", "east1.wr3")}, project + "east/");
    write_list({entry("WELLNAME:", "West 1", "wcdn_twp", "west1.wr3"),
                entry("WELLNAME:", "West 2", "wcdn_twp", "west2.wr3")},
               project + "west/");
    write_sys_ini_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT", project.c_str(), nullptr);
    write_sys_ini_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT_NAME ", "Fjord", nullptr);
    // The mode is read before it is set, to check the answer when no choice has been made. It has
    // to be set before the selector runs.
    EXPECT_EQ(get_project_mode(0), 9) << "no choice yet, no project tool";
    set_project_mode(1);
    ASSERT_EQ(get_project_mode(0), 1);
    int r = run(1 + WASEL_WORKSPACES, [&](t::dialog_driver& d) {
        EXPECT_EQ(d.text(WASL_PROJECT_NAME), "Fjord");
        EXPECT_TRUE(d.visible(WASL_WORKSPACE_LIST));
        EXPECT_FALSE(d.visible(WASL_FOLDER_LIST));
        EXPECT_EQ(items(d, WASL_WORKSPACE_LIST), (std::vector<std::string>{"east", "west"}));
        // The first workspace is selected on opening, so the entries of east show before anything
        // is clicked.
        EXPECT_EQ(items(d, WASL_LIST_MULTI), std::vector<std::string>{"East 1"});
        d.select(WASL_WORKSPACE_LIST, 1);
        // The list is reloaded after the selection, so the test waits for the two entries of west
        // before it clicks on one.
        ASSERT_TRUE(t::run_until([&] { return d.count(WASL_LIST_MULTI) == 2; }));
        d.save_png("wasel-project-workspaces");
        d.click(WASL_HELP);
        // A double click accepts the entry and closes the dialog, so it has to come last.
        d.double_click(WASL_LIST_MULTI, 1);
    });
    EXPECT_EQ(r, 0);
    // The name returned is a full path in the chosen workspace, not in the folder the selector was
    // opened with.
    EXPECT_EQ(names, std::vector<std::string>{project + "west/west2.wr3"});
    EXPECT_EQ(t::help_calls().back().data, 14191u);
}

} // namespace
