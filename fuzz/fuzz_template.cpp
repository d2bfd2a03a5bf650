// Arbitrary bytes as an import template, applied the way the dialog applies
// a template the user loads: every page is reset, takes the template's
// positions and has its section checked against the loaded file. The
// dialog runs headless and stays open from one input to the next.
#include "fuzz/fuzz_env.h"
#include "import/dialog/fenwold_dlg.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/base/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

namespace t = plat::testing;

// A file with something for every page: a header, log rows, tops, check
// shots, a survey and a TVD table, in sections an identifier starts.
std::string sample_text() {
    std::string text = "WELL NAME: FUZZ 1\r\nKB: 120.5\r\n~A DEPTH GR RHOB\r\n";
    char line[96];
    for (int i = 0; i < 30; ++i) {
        std::snprintf(line, sizeof line, "%.1f  %.2f  %.3f\r\n", 1000.0 + i * 0.5, 40.0 + i, 2.3 + i * 0.001);
        text += line;
    }
    text += "~TOPS\r\n1003.5,Upper Sand\r\n1010.0,Lower Shale\r\n";
    text += "~CSHOT\r\n1000.0,0.512\r\n1010.0,0.530\r\n";
    text += "~DEV\r\n0.0,0.0,0.0\r\n500.0,2.5,45.0\r\n1000.0,5.0,90.0\r\n";
    text += "~TVD\r\n1000.0,999.0\r\n1010.0,1008.5\r\n~END\r\n";
    return text;
}

constexpr dt_tab pages[] = {TAB_LOGS, TAB_TOPS, TAB_CHECK_SHOTS, TAB_DEV_IAD, TAB_DEV_XYZ, TAB_TVD};
constexpr dt_tab all_pages[] = {TAB_WELL_INFO, TAB_LOGS,    TAB_TOPS,   TAB_CHECK_SHOTS,
                                TAB_TVD,       TAB_DEV_XYZ, TAB_DEV_IAD};

[[noreturn]] void give_up(const char* why) {
    std::fprintf(stderr, "fuzz_template: %s\n", why);
    std::abort();
}

struct session {
    std::string ascii, tpl;
    std::unique_ptr<CFenwoldDlg> dialog;

    session() {
        const fwfuzz::fuzz_home& h = fwfuzz::home();
        ascii = h.dir() + "/well.txt";
        tpl = h.dir() + "/fuzz.tpl";
        const std::string text = sample_text();
        fwfuzz::put_file(ascii, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::filesystem::create_directories(h.dir() + "/wa");
        t::start_ui();
        fenwold_resources_install();
        dialog = std::make_unique<CFenwoldDlg>();
        std::snprintf(dialog->work_area_folder, sizeof dialog->work_area_folder, "%s/wa/", h.dir().c_str());
        if (!dialog->create(0)) give_up("the dialog cannot be made");
        // The file goes in as Select ASCII puts it in, without its file dialog.
        AsciiView& preview = dialog->preview();
        preview.set_owner(dialog->handle());
        preview.set_file_path(ascii);
        if (!preview.PreloadAscii()) give_up("the sample file cannot be read");
        preview.TranslateAscii();
        if (preview.line_count() == 0) give_up("the sample file holds no lines");
        for (dt_tab tab : all_pages) {
            plat::enable_window(dialog->page(tab).handle(), true);
            dialog->page(tab).reset_page();
        }
        if (tpl.size() >= sizeof dialog->template_path) give_up("the template path is too long");
        std::memcpy(dialog->template_path, tpl.c_str(), tpl.size() + 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept to the end of the process: the application outlives every window.
    static session& s = *new session;
    fwfuzz::put_file(s.tpl, data, size);
    err_clear();
    for (dt_tab tab : pages) s.dialog->page(tab).reset_page();
    s.dialog->ApplyTemplate();
    t::pump();
    for (dt_tab tab : pages)
        if (s.dialog->page(tab).busy()) std::abort(); // the page must answer its user again
    t::reset();
    err_clear();
    return 0;
}
