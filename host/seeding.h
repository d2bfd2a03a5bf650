// Makes sure this user has a settings root with its default data: when the
// registry names none, or one that is not there, a default root is made
// under the Fenwold home folder (or in `folder`) and registered; its
// data-dictionary folder and user folder then get the default dictionaries
// and curve type list unless they already hold their own, its help folder
// the help pages it lacks, its user folder the metafile font list
// (cgmfont.prm) and its symbol folder the plot symbols (symbol.spt) unless
// they are there. Safe to repeat.
#pragma once
#include <string>

// True with the root in *root; false with the reason in *problem.
bool seed_user_settings(const std::string& folder, std::string* root, std::string* problem);
