// A structural check of a binary metafile as a reader sees it: element
// headers and long-form lengths, the padding, the order of the delimiters
// and descriptor elements, each element's parameter list against the
// precisions the file declares, colour indexes within the declared maximum
// and each defined once before use, and every element named in the
// metafile's element list.
#pragma once
#include <string>
#include <vector>

namespace fwtest {

// The faults found, one line each; none for a sound file.
std::vector<std::string> cgm_faults(const std::string& bytes);
// The faults of a file joined by newlines; empty for a sound file.
std::string cgm_file_faults(const std::string& path);

} // namespace fwtest
