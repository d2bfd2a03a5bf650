// Files a settings root starts with besides its settings, compiled into the
// library: the help pages ("help/<book>/...") and the sample ASCII well file
// ("import/..."). install_default_files writes them out where missing.
#pragma once
#include <cstddef>
#include <span>
#include <string>

struct default_file {
    const char* name; // "help/reformat/index.htm", "import/fenwold_demo_1.txt"
    const unsigned char* bytes;
    size_t size;
};

std::span<const default_file> default_files();

// Writes every help page below `help_folder` (without its "help/" prefix)
// and every sample below `import_folder`; either may be empty to skip it.
// A file already there is kept: the user may have changed it. Returns true,
// or false with the file that could not be written in *problem.
bool install_default_files(const std::string& help_folder, const std::string& import_folder,
                           std::string* problem);
