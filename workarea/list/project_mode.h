// Project mode and workspaces: whether the suite runs in project mode (work
// areas are the workspaces of the project tool's active project) or
// standalone, kept in the registry and asked of the user once; the active
// project and its workspaces from the settings; and which of the well
// entries of a work area that share one UWI/API is the active one.
#pragma once
#include "platform/types.h"
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

constexpr const char* project_mode_key = "SOFTWARE\\Holmvetric\\Tools\\RIDerod";
constexpr const char* project_mode_value = "Project Mode";
constexpr const char* project_tool_key = "software\\Holmvetric\\Installed Modules\\Vistrome";

// The stored choice: 1 project mode, 0 standalone, 9 not chosen yet while the
// project tool is not installed (or any other number stored); 0 on every
// failure. With the project tool installed and no choice made, the user is
// asked in "Modeling Setup" (owned by `owner`) and the answer stored; when
// the question cannot be shown, 0 and the choice stays open.
int get_project_mode(plat::hwnd owner);
// Rewrites the stored choice when there is one and it differs.
void set_project_mode(int value);
// How callers read the choice: only 1 is project mode (9 runs standalone).
bool wa_is_project_mode(int value);

// "Modeling Setup" (IDD_PROJECT_MODE), the question get_project_mode asks:
// ends with 1 for "Project Mode", 0 for "Standalone" and the close box.
intptr_t project_mode_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// The active project: its folder (with a trailing separator) and name; false
// (a trace on the error stack) when the settings hold none.
bool Get_Active_Project(std::string* folder, std::string* name);
// The active workspace ([K47] or STRUCT ACTIVE_DATA_PATH): folder and label.
bool Get_Active_Velk_Workspace(std::string* folder, std::string* label);
bool Get_STRUCT_Workspace(std::string* folder, std::string* label);
// Every workspace of the active project (sub-folders holding "velk.wsp").
int Get_All_Velk_Workspace(std::vector<std::string>* folders, std::vector<std::string>* labels);
// The last component of a folder path, or "UNKNOWN" without a separator.
std::string wa_folder_label(const std::string& folder);

// folder + the file of the active well entry with the key (its UWI/API, or
// its name when it has none), or empty.
std::string wa_active_well_file(const char* folder, const char* key);
// The names of all active well entries.
std::vector<std::string> wa_active_well_names(const char* folder);
// Makes the well entry of the file active and the other active entry of its
// key inactive: 0, or -1 when the list cannot be opened.
int wa_set_active_well(const char* folder, const char* file);
