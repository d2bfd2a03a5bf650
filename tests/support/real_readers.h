// The real readers the picture tests hand our files to, run as programs:
// LibreOffice for metafiles, pdftotext for printed pages.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace fwtest {

// A program run to its end within the time; false when it failed.
bool run_program(const std::string& program, const std::vector<std::string>& args, int timeout_ms);

// LibreOffice (the program soffice) converting a file into format ("png",
// "svg") in out_dir, with a user profile of its own at profile. A metafile
// (".cgm") is first put through the structural check (cgm_check.h); its
// faults fail the test.
bool office_convert(const std::string& soffice, const std::string& file, const std::string& format,
                    const std::filesystem::path& out_dir, const std::filesystem::path& profile);

// Scribus placing a metafile on a page of its own, run without its window,
// and the page printed to pdf; the metafile is checked first as above.
bool scribus_to_pdf(const std::string& scribus, const std::string& file, const std::string& pdf,
                    const std::filesystem::path& work_dir);

} // namespace fwtest
