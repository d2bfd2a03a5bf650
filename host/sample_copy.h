// The user's own copy of the sample work area, made on the first run so
// that importing the sample never writes into the repository. Its folders
// and files are made as any other the user makes, by the user's umask: a
// work area meant for colleagues is one they can open.
#pragma once
#include <string>

// Makes `folder` a copy of the work area `sample` when it is not there yet.
// The copy is made beside it and moved in whole, so that an interrupted
// copy is never taken for the work area. True when the folder is there,
// with *made telling whether this call made it; false with the reason in
// *problem, the folder not made, nothing left beside it and no folder made
// above it. The sample itself, or a folder inside it (however its path is
// written, and whether it is there or not), is refused before anything is
// made.
bool copy_sample_work_area(const std::string& sample, const std::string& folder, bool* made, std::string* problem);
