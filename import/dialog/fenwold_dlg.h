// The import dialog "Import User Defined ASCII": the user loads a text
// file, marks on seven tab pages where each kind of well data lies in it,
// chooses a new or an existing well, and presses Reformat. Reformat (the
// OK command, also Enter) writes a well and leaves the dialog open; only
// Close, Escape or the link's close request end it, with the cancel id.
//
// What stays true:
// - The pages stay disabled until a file has been loaded.
// - The KB elevation and its units are the values of the last exchange
//   with the well information page; Reformat exchanges them first, so a
//   new well gets what the page shows when it is pressed.
// - A refused file changes nothing: the shown path, the pages and the
//   loaded lines stay those of the file before.
#pragma once
#include "import/dialog/ascii_view.h"
#include "import/pages/dt_pages.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialog_base.h"

#include <array>
#include <cstdint>
#include <memory>

constexpr const char* fenwold_box_caption = "User Defined ASCII";
constexpr size_t fenwold_path_size = 1024;
constexpr size_t fenwold_well_id_size = 41;
constexpr size_t fenwold_template_path_size = 260;

// Controls and commands of template 1100.
enum : int {
    IDD_FENWOLD = 1100,
    IDI_FENWOLD = 1101,
    IDC_HELP_BUTTON = 1209,
    IDC_ASCII_PATH = 1210,
    IDC_SELECT_ASCII = 1211,
    IDC_NEW_WELL = 1212,
    IDC_UPDATE_WELL = 1213,
    IDC_TABS = 1214,
    IDC_PREVIEW = 1215,
    IDC_PREVIEW_VBAR = 1216,
    IDC_PREVIEW_HBAR = 1217,
    IDC_WELL_ID = 1218,
    IDC_SELECT_WELL = 1219,
    IDC_LOAD_TEMPLATE = 5000,
    IDC_SAVE_TEMPLATE = 5001,
};

class CFenwoldDlg : public plat::dialog_base {
  public:
    CFenwoldDlg();
    ~CFenwoldDlg() override;

    dt_page& page(dt_tab tab) { return *pages_[tab]; }
    AsciiView& preview() { return preview_; }
    plat::hwnd tab_control() const { return tabs_; }

    // Sets the tab selection and announces it as a notification from the
    // dialog itself (id 1100), which the tab handler does not take: callers
    // show the page they want themselves.
    void SelectTab(int index);

    // Commands.
    void ReadPaths();
    void OnNewWell();
    void OnUpdateWell();
    void OnSelWell();
    void OnSelectAscii();
    void OnTabSelChange();
    void OnHelp();
    void OnClose();
    void OnReformat();
    // The pages whose import box is on have every column they need: 1, or
    // 0 after showing what is missing.
    int ValidatePages();
    void LoadTemplate();
    void SaveTemplate();
    int ApplyTemplate();

    // The start-up's check of the help set-up: a failed set-up with a report
    // pending shows the report and ends the dialog. False when it ended.
    bool check_help_setup(int help_result);
    // Shows the one page and hides the others.
    void show_page(dt_tab tab);
    // Exchanges the KB elevation and units with the well information page.
    bool exchange_well_info(bool save);

    // Members the commands and the parts beside them share.
    float kb_elevation = 0.0f;
    int32_t kb_units = 0; // 0 metres, 1 feet
    int32_t current_tab = 0;
    char work_area_folder[fenwold_path_size] = {};
    char user_folder[fenwold_path_size] = {};
    char import_folder[fenwold_path_size] = {};
    int32_t update_flag = 0; // 0 new well, 1 update
    char well_path[fenwold_path_size] = {};
    char well_identifier[fenwold_well_id_size] = {};
    char template_path[fenwold_template_path_size] = {};
    int32_t vscroll_pos = 0, hscroll_pos = 0;

  protected:
    bool on_init_dialog() override;
    void do_data_exchange(plat::data_exchange& dx) override;
    bool on_command(int id, unsigned code, plat::hwnd control) override;
    bool on_notify(const plat::notify_header& header, intptr_t& result) override;
    void on_ok() override { OnReformat(); }
    void on_cancel() override { OnClose(); }
    bool on_paint() override;
    bool on_vscroll(unsigned code, int pos, plat::hwnd bar) override;
    bool on_hscroll(unsigned code, int pos, plat::hwnd bar) override;
    intptr_t on_query_drag_icon() override;
    intptr_t def_window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  private:
    void show_new_well_values();
    // The name, KB and units of the well picked for an update.
    void show_chosen_well_values();
    void create_pages();
    void place_pages();
    void scroll_preview(bool vertical, unsigned code, plat::hwnd bar);

    // The preview comes first: the pages point into it until they go.
    AsciiView preview_;
    std::array<std::unique_ptr<dt_page>, dt_tab_count> pages_;
    plat::hwnd tabs_ = 0;
    plat::hicon icon_ = nullptr;
    // What the well picked for an update shows on the well information page.
    struct {
        char name[41];
        float kb;
        int32_t units; // the well's unit flag: 0 feet, 1 metres
    } chosen_{};
};
