// The preview window: picks by dragging (columns, identifiers, values, line
// numbers), what painting marks, its popup menu and font.
#include "tests/import/dialog/dialog_fixture.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// Lines of sample_log_text: 0 "WELL NAME: TEST 7", 1 "KB: 120.5",
// 2 "~A DEPTH GR RHOB", 3.. "1000.0  40.00  2.300  0", ...
constexpr int first_row = 3;

class Preview : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        path = write_file("well.txt", sample_log_text(40));
    }
    // Loads the file and gives the tops page a section of data rows 4..10.
    void tops_section(dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        t::pick_tab(dlg.tab_control(), TAB_TOPS);
        dialog_driver tops(dlg.page(TAB_TOPS).handle());
        tops.select(1150, DT_CHOICE_LINE);
        tops.type(1152, "4");
        tops.select(1151, DT_CHOICE_LINE);
        tops.type(1153, "10");
        tops.focus(1156);
    }
    std::string path;
};

TEST_F(Preview, DraggingOverAFieldChoosesThatColumnAndMovesOn) {
    run([this](dialog_driver& d, CFenwoldDlg& dlg) {
        tops_section(d, dlg);
        dt_page& page = dlg.page(TAB_TOPS);
        dialog_driver tops(page.handle());
        const dt_descriptor& depth = page.descriptors()[2];
        ASSERT_EQ(depth.line, first_row);
        ASSERT_EQ(depth.end, 9);
        ASSERT_EQ(tops.count(1155), 4);
        tops.focus(1155);
        ASSERT_EQ(dlg.preview().active(), &depth) << "entering the column combo box made it active";

        // "1002.0  44.00  2.304  4": press on '4' of 44.00, release on '.'.
        plat::hwnd view = dlg.preview().handle();
        int line = first_row + 4;
        t::drag(view, px(dlg, 8), py(dlg, line), px(dlg, 10), py(dlg, line));
        EXPECT_EQ(tops.selection(1155), 1);
        EXPECT_EQ(depth.start, 1);
        EXPECT_TRUE(tops.has_focus(1156)) << "the focus moved to the next field";
        EXPECT_EQ(dlg.preview().active(), &page.descriptors()[3]);

        // The column now marked is the labels column's: field 0 of rows 3..9.
        settle(dlg);
        std::string png = t::save_png(view, "import-preview-column");
        plat::colorref mark = plat::get_sys_color(plat::color_highlight);
        EXPECT_EQ(t::png_pixel(png, px(dlg, 0), ptop(dlg, first_row)), mark);
        EXPECT_NE(t::png_pixel(png, px(dlg, 0), ptop(dlg, 1)), mark) << "outside the section";
        d.save_png("import-dialog-column-picked");
    });
}

// On a line read by its TABs, a drag over the second word of a name picks
// the name's column, as the pages read it.
TEST_F(Preview, DraggingOverANameOfTwoWordsInATabFilePicksItsColumn) {
    const std::string tabs = write_file("tops.txt", "~TOPS\n1000.5\tUpper Sand\t7\n"
                                                    "1010.0\tLower Shale\t8\n~END\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, tabs);
        settle(dlg);
        dialog_driver tops = line_section(dlg, TAB_TOPS, 2, 3);
        dt_page& page = dlg.page(TAB_TOPS);
        tops.focus(1156);
        ASSERT_EQ(dlg.preview().active(), &page.descriptors()[3]);
        // "1010.0    Lower Shale    8": over "Shale", then over the 8.
        plat::hwnd view = dlg.preview().handle();
        t::drag(view, px(dlg, 17), py(dlg, 2), px(dlg, 19), py(dlg, 2));
        EXPECT_EQ(page.descriptors()[3].start, 1);
        tops.focus(1156);
        t::drag(view, px(dlg, 25), py(dlg, 2), px(dlg, 25), py(dlg, 2));
        EXPECT_EQ(page.descriptors()[3].start, 2);
    });
}

TEST_F(Preview, APickedIdentifierFillsTheEditWhicheverWayItIsDragged) {
    run([this](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        dt_page& winfo = dlg.page(TAB_WELL_INFO);
        dialog_driver w(winfo.handle());
        plat::hwnd view = dlg.preview().handle();
        // "WELL NAME: TEST 7": columns 11 to 16, dragged from right to left,
        // released one line lower: the pick stays on the pressed line.
        w.focus(WINFO_NAME);
        t::drag(view, px(dlg, 16), py(dlg, 0), px(dlg, 11), py(dlg, 1));
        EXPECT_EQ(w.text(WINFO_NAME), "TEST 7");
        const dt_descriptor& name = winfo.descriptors()[0];
        EXPECT_EQ(name.line, 1) << "the line after the picked one";
        EXPECT_EQ(name.start, 11);
        EXPECT_EQ(name.end, 16);
        EXPECT_TRUE(w.has_focus(WINFO_KB));
        // Painting marks the picked text once its field is active again.
        w.focus(WINFO_NAME);
        settle(dlg);
        std::string png = t::save_png(view, "import-preview-identifier");
        plat::colorref mark = plat::get_sys_color(plat::color_highlight);
        EXPECT_EQ(t::png_pixel(png, px(dlg, 12), ptop(dlg, 0)), mark);
        EXPECT_NE(t::png_pixel(png, px(dlg, 9), ptop(dlg, 0)), mark);
    });
}

// A name outside ASCII, in UTF-8 or in Windows-1252, is drawn a character a
// cell; a drag over its characters picks it whole, as UTF-8, and the mark
// covers exactly its cells.
TEST_F(Preview, LettersOutsideAsciiAreDrawnAndPickedAsCharacters) {
    const std::string utf8 = write_file("utf8.txt", "WELL NAME: Br\xC3\xB8nn\xC3\xB8y 7\r\nKB: 1\r\n");
    const std::string cp1252 = write_file("cp1252.txt", "WELL NAME: Br\xF8nn\xF8y 7\r\nKB: 1\r\n");
    for (const std::string& file : {utf8, cp1252}) {
        SCOPED_TRACE(file);
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, file);
            settle(dlg);
            AsciiView& view = dlg.preview();
            const int cw = view.char_width(), ch = view.char_height();
            std::string png = t::save_png(view.handle(), "import-preview-utf8");
            auto [left, right] = t::png_ink_span(png, 0, 40 * cw, 0, ch, plat::rgb(255, 255, 255));
            ASSERT_GE(left, 0) << "nothing drawn";
            EXPECT_LT(right, 20 * cw) << "\"WELL NAME: Br\xC3\xB8nn\xC3\xB8y 7\" takes 20 cells";
            EXPECT_GE(right, 19 * cw);

            dialog_driver w(dlg.page(TAB_WELL_INFO).handle());
            w.focus(WINFO_NAME);
            t::drag(view.handle(), px(dlg, 11), py(dlg, 0), px(dlg, 19), py(dlg, 0));
            EXPECT_EQ(w.text(WINFO_NAME), "Br\xC3\xB8nn\xC3\xB8y 7");
            const dt_descriptor& name = dlg.page(TAB_WELL_INFO).descriptors()[0];
            EXPECT_EQ(name.start, 11);
            EXPECT_EQ(name.end, 21) << "the last byte of the '7'";
            w.focus(WINFO_NAME);
            settle(dlg);
            png = t::save_png(view.handle(), "import-preview-utf8-marked");
            plat::colorref mark = plat::get_sys_color(plat::color_highlight);
            EXPECT_EQ(t::png_pixel(png, px(dlg, 11), 1), mark);
            EXPECT_EQ(t::png_pixel(png, px(dlg, 19), 1), mark);
            EXPECT_NE(t::png_pixel(png, px(dlg, 20), 1), mark);
        });
    }
}

// Far to the right, a drag from the first to the last drawn character of a
// word picks exactly that word, and the mark covers exactly its cells.
TEST_F(Preview, FarRightTheCharactersDrawnAreTheCharactersPicked) {
    std::string far = write_file("far.txt", "x" + std::string(49, ' ') + "[DEMO]\r\nnext line\r\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, far);
        settle(dlg);
        AsciiView& view = dlg.preview();
        const int cw = view.char_width(), ch = view.char_height();
        ASSERT_GT(view.visible_columns(), 56u);
        dialog_driver w(dlg.page(TAB_WELL_INFO).handle());
        w.focus(WINFO_NAME);
        settle(dlg);

        // Where "[DEMO]" is drawn, past the first cell's "x".
        std::string png = t::save_png(view.handle(), "import-preview-far-right");
        auto [left, right] = t::png_ink_span(png, 2 * cw, 80 * cw, 0, ch, plat::rgb(255, 255, 255));
        ASSERT_GE(left, 0) << "nothing drawn";
        EXPECT_GE(left, 50 * cw) << "drawn left of its cells";
        EXPECT_LT(right, 56 * cw) << "drawn right of its cells";

        t::drag(view.handle(), left + 1, ch / 2, right - 1, ch / 2);
        EXPECT_EQ(w.text(WINFO_NAME), "[DEMO]");
        const dt_descriptor& name = dlg.page(TAB_WELL_INFO).descriptors()[0];
        EXPECT_EQ(name.start, 50);
        EXPECT_EQ(name.end, 55);

        w.focus(WINFO_NAME);
        settle(dlg);
        png = t::save_png(view.handle(), "import-preview-far-right-marked");
        plat::colorref mark = plat::get_sys_color(plat::color_highlight);
        EXPECT_EQ(t::png_pixel(png, 50 * cw, 1), mark);
        EXPECT_EQ(t::png_pixel(png, 56 * cw - 1, 1), mark);
        EXPECT_NE(t::png_pixel(png, 50 * cw - 1, 1), mark);
        EXPECT_NE(t::png_pixel(png, 56 * cw, 1), mark);
    });
}

TEST_F(Preview, ALineNumberPickStartsAtTheLinesFirstColumn) {
    run([this](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        t::pick_tab(dlg.tab_control(), TAB_TOPS);
        dt_page& page = dlg.page(TAB_TOPS);
        dialog_driver tops(page.handle());
        tops.select(1150, DT_CHOICE_LINE);
        tops.focus(1152);
        t::drag(dlg.preview().handle(), px(dlg, 9), py(dlg, 5), px(dlg, 3), py(dlg, 5));
        EXPECT_EQ(tops.text(1152), "6");
        const dt_descriptor& start = page.descriptors()[0];
        EXPECT_EQ(start.line, 5);
        EXPECT_EQ(start.start, 0);
        EXPECT_EQ(start.end, 3);
        EXPECT_TRUE(tops.has_focus(1151));
    });
}

TEST_F(Preview, FieldsAreCountedByTheSectionsDelimiter) {
    std::string mixed = write_file("mixed.txt", "1.0,2.0,3.0\r\n1.0   2.0\r\nend\r\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, mixed);
        settle(dlg);
        t::pick_tab(dlg.tab_control(), TAB_TVD);
        dt_page& page = dlg.page(TAB_TVD);
        dialog_driver tvd(page.handle());
        plat::hwnd view = dlg.preview().handle();
        struct pick_case {
            const char* start_line;
            int line, column, field;
        };
        // Release over '3' of a comma line; over '2' after a run of blanks.
        for (auto c : {pick_case{"1", 0, 8, 2}, pick_case{"2", 1, 6, 1}}) {
            tvd.select(1320, DT_CHOICE_LINE);
            tvd.type(1324, c.start_line);
            tvd.select(1321, DT_CHOICE_EDGE);
            tvd.focus(1322);
            t::drag(view, px(dlg, 0), py(dlg, c.line), px(dlg, c.column), py(dlg, c.line));
            EXPECT_EQ(page.descriptors()[2].start, c.field) << c.start_line;
            EXPECT_EQ(tvd.selection(1322), c.field) << c.start_line;
        }
    });
}

TEST_F(Preview, WithoutAnActiveFieldOrOnAnEdgeFieldNothingIsPickedOrMarked) {
    run([this](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        AsciiView& preview = dlg.preview();
        plat::hwnd view = preview.handle();
        ASSERT_EQ(preview.active(), nullptr);
        t::drag(view, px(dlg, 0), py(dlg, 3), px(dlg, 5), py(dlg, 3));
        EXPECT_EQ(preview.drag_line(), -1);
        // The tops page's start at the beginning of the file marks nothing.
        t::pick_tab(dlg.tab_control(), TAB_TOPS);
        dialog_driver tops(dlg.page(TAB_TOPS).handle());
        tops.select(1150, DT_CHOICE_EDGE);
        preview.set_active(&dlg.page(TAB_TOPS).descriptors()[0]);
        settle(dlg);
        std::string png = t::save_png(view, "import-preview-edge");
        for (int line = 0; line < 5; ++line)
            EXPECT_NE(t::png_pixel(png, px(dlg, 1), ptop(dlg, line)),
                      plat::get_sys_color(plat::color_highlight))
                << line;
        preview.set_active(nullptr);
    });
}

TEST_F(Preview, ThePopupMenuOffersTheFontAndSelectAscii) {
    run([this](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        plat::hwnd view = dlg.preview().handle();
        // Select ASCII from the menu opens the file dialog of the button.
        t::answer_next_menu(1211);
        t::on_next_file_dialog([](t::file_dialog_driver& f) {
            EXPECT_EQ(f.title(), "Open ASCII File:");
            f.cancel();
        });
        t::mouse_press(view, 20, 20, true);
        t::mouse_release(view, 20, 20, true);
        EXPECT_TRUE(t::run_until([] { return t::pending_dialog_actions() == 0; }, 3000));
        ASSERT_EQ(t::menus().size(), 1u);
        const auto& items = t::menus()[0].items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].text, "Set ASCII Font");
        EXPECT_EQ(items[0].id, 5003u);
        EXPECT_EQ(items[1].text, "Select ASCII File");
        EXPECT_EQ(items[1].id, 1211u);
        EXPECT_EQ(dlg.preview().line_count(), 47u) << "a cancelled dialog keeps the file";

        // A font chosen in the font dialog is measured at the next paint.
        t::answer_next_menu(5003);
        t::on_next_dialog([](t::dialog_driver& f) { f.accept(); });
        t::mouse_press(view, 20, 20, true);
        EXPECT_TRUE(t::run_until([] { return t::pending_dialog_actions() == 0; }, 3000));
        settle(dlg);
        EXPECT_GT(dlg.preview().char_height(), 0);
        EXPECT_GT(dlg.preview().visible_lines(), 0u);
    });
}

} // namespace
