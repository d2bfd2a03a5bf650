// The file steps of a conversion: a work file beside the original, a whole
// copy into it, and the rename that publishes it. Every step goes through
// the platform's file layer, so tests can fail any of them.
#pragma once
#include <string>

// The work file of a conversion of path: the same folder and name, with a
// suffix of its own.
std::string upgrade_work_name(const char* path);
// Copies the file whole into a new work file (one left by an earlier,
// interrupted conversion is replaced): 0, or the fault's code on the stack
// with no work file left.
int copy_whole_file(const char* from, const char* to);
// Publishes the work file over the original (its bytes synced first, the
// folder after): 0, or the code on the stack.
int replace_with_work_file(const char* work, const char* path);
// Removes a work file; a missing one is no fault.
void discard_work_file(const char* work);
