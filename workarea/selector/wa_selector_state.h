// The state of one open work-area selector: the caller's request, the
// folder, the entries listed, the sort data, the chosen wells, the worker
// threads. Each dialog has its own; the dialog procedure finds it by the
// dialog's window. Everything but the workers' shared request belongs to
// the dialog thread.
#pragma once
#include "platform/ui/messages.h"
#include "workarea/selector/wa_sort.h"
#include "workarea/selector/wa_workers.h"
#include "workarea/list/workarea_list.h"

#include <memory>
#include <string>
#include <vector>

// What the caller of work_area_sel asks for and gets back.
struct wasel_request {
    int mode = 0;
    int count = 0; // -1 asks for the single-selection list
    std::vector<std::string> names;
    char* caller_folder = nullptr; // wasel_folder_size bytes
    std::string caption;
    bool has_caption = false;
    plat::hwnd owner = 0;
};

struct wasel_state : wasel_request {

    plat::hwnd dialog = 0;
    int end_code = 0; // 1 chosen (or nothing to choose from), -3 cancelled
    bool file_frame = true;

    // Folders: the current one ends with '/'.
    std::string folder;
    std::string user_folder;
    std::string dd_folder;

    bool project_mode = false;
    bool workspace_list = false;
    std::vector<std::string> workspace_paths;
    bool has_list = false;
    bool auto_pick = false;
    bool reload_sort = true;

    std::vector<wa_entry> entries;
    wa_sort_state sort;
    std::string type_filter = " ";

    int list_id = 0;
    int current_line = 0;
    int previous_line = 0;
    std::vector<std::string> chosen; // full paths (modes 16 and 1024)

    bool busy = false;
    bool threads_told = false;
    int tab_unit = 1;
    std::unique_ptr<wasl_workers> workers;
};

// The state of an open selector dialog, or none.
wasel_state* wasel_state_of(plat::hwnd dialog);

// Filling the entry list (the work-area list, sorted): 0 filled, 1 when the
// folder has no usable list, -1 when the list box could not be filled.
int _update_wasl_data(wasel_state& s);
// Adds each entry's first value, trimmed, to the list box: 0.
int build_wa_sel_list(plat::hwnd dialog, int list_id, const std::vector<wa_entry>& entries);
// The chosen full paths into the request's names: 0, or -1.
int get_file_selections(wasel_state& s);
// The selected lines of the list in use, in list order.
std::vector<int> wasl_selected_lines(const wasel_state& s);
// Deletes the selected entries after asking; the line to select next, or
// -2 and below when nothing was done.
int wasl_delete_selected(wasel_state& s);
// Switches the selector's controls on or off.
void wasl_enable_controls(const wasel_state& s, bool on);
// Import is enabled only while the chosen format has something installed
// to run it (the import runner for the suite's own files, the launcher for
// the others): a button that would do nothing is never offered.
void wasl_update_import_button(const wasel_state& s);
void wasl_set_captions(const wasel_state& s);
