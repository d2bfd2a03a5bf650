// Deleting work-area entries: cutting entries out of workarea.lst (by kind
// and name or file name, or by field values), and removing the files that an
// item leaves behind: the item file, the model folders and cross-plot file
// of a cross section, the model files of an item.
//
// Every file and folder deleted here is named by the list or by the caller;
// a name that would lead outside the work-area folder is refused.
#pragma once
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

// Removes the entry of the kind that has the name and the file name (letter
// case aside); with only a name (or only a file name) the last entry of the
// kind with it. With remove_file set the item's file goes too. 1 when an
// entry was removed, else 0 (no match, list busy, corrupt or not replaced).
int wa_delete_entry(const char* folder, int kind, const char* name, const char* file,
                    bool remove_file);

// Removes the first entry of the kind (0 to 9) whose fields match every
// criterion; 1 when one was removed.
int wa_list_rebuild(int kind, const char* folder, const std::vector<ddinfo_entry>& criteria);

// Removes the plot- and AVO-model folders of a cross-section file with their
// entries, and its cross-plot file. Always 1.
int wa_delete_models(const char* folder, const char* xsec_file);

// Deletes a folder with everything below it (links are removed, never
// followed).
void wa_remove_tree(const std::string& folder);

// Deletes the three model files "iltvel", "iltden", "iltpos" + the item
// file's extension in the work-area folder.
void wa_remove_model_files(const char* folder, const char* file);
