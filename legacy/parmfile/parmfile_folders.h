// Folder helpers of the parameter-file dialogs. A current folder is held
// without its trailing separator, except the root, which is "/".
#pragma once
#include <string>
#include <vector>

// folder + '/' + name.
std::string parmfile_join(const std::string& folder, const std::string& name);
// The folder of a path as a current folder: '\' made '/', the trailing
// separator removed.
std::string parmfile_folder_of(const char* path);
// True for the root of a drive, which has no parent to list.
bool parmfile_is_root(const std::string& folder);
// The folder one step up (the root stays).
std::string parmfile_parent(const std::string& folder);
// The names of the folder's files, sorted without regard to case.
std::vector<std::string> parmfile_files(const std::string& folder);
// The folder list as the dialogs show it: "[name]" of each subfolder,
// sorted, with "[..]" first unless the folder is a root. Hidden folders
// (names starting with '.') are left out.
std::vector<std::string> parmfile_folder_entries(const std::string& folder);
// A name as the file list holds it: plain, inside the folder.
bool parmfile_plain_name(const std::string& name);
