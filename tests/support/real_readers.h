// The real readers the picture tests hand our files to, run as programs:
// LibreOffice for metafiles, pdftotext for printed pages.
//
// A reader is waited for as long as it works: on a busy machine a
// conversion may take many times what it takes alone. A reader runs in a
// process group of its own and is taken as hung, and its whole group
// ended, when the group has used no processor time for two minutes, or
// once it has run for ten minutes; both times grow with the machine's
// load (the load average over the processors, when above one). A run that
// fails (an exit status other than 0, a hang, no output) is tried once
// more, unless the file handed over has faults of ours; the test fails
// only when both fail.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace fwtest {

// A program run to its end; false when it failed twice.
bool run_program(const std::string& program, const std::vector<std::string>& args);

// LibreOffice (the program soffice) converting a file into format ("png",
// "svg") in out_dir, with a user profile of its own at profile (a second
// try has a fresh one beside it). A metafile (".cgm") is first put through
// the structural check (cgm_check.h); its faults fail the test. True when
// the converted file is there.
bool office_convert(const std::string& soffice, const std::string& file, const std::string& format,
                    const std::filesystem::path& out_dir, const std::filesystem::path& profile);

// Scribus placing a metafile on a page of its own, run without its window,
// and the page printed to pdf; the metafile is checked first as above.
bool scribus_to_pdf(const std::string& scribus, const std::string& file, const std::string& pdf,
                    const std::filesystem::path& work_dir);

} // namespace fwtest
