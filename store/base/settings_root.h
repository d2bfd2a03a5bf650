// The settings root: the folder that the registry value HVXModelingRoot
// names, holding User/mdl_sys.ini and the folders its keys point to. A
// fresh machine has none; seed_settings_root makes a default one.
#pragma once
#include "platform/types.h"

#include <string>

// The registered root with a trailing '/', or empty when none is registered.
std::string settings_root();

// What keeps the settings from working, in words for the user (the missing
// registry value, root folder or settings file); empty when all is there.
std::string settings_root_problem();

// 1 when the settings root is usable. Otherwise 0, the problem on the error
// stack (1000006 under "settings_root_check", text 1 the problem) and, with
// `show` set, the problem itself in an error box: without a root there is no
// message file to give the code a text.
int settings_root_check(plat::hwnd owner, int show);

// The folder a default root is made in: $FENWOLD_HOME/root/.
std::string default_settings_root();

// Makes sure a usable root is registered. When the registered one is usable
// only its message file changes, gaining the texts of codes it lacks;
// otherwise the root `folder` (default_settings_root() when
// empty) is made with User/mdl_sys.ini, the folders its keys name, a message
// file, mdl_ver.ini, the help pages and the sample ASCII file (existing files
// are kept), and registered. Returns
// true with the root in *root, or false with the reason in *problem.
bool seed_settings_root(const std::string& folder, std::string* root, std::string* problem);
