#include "tests/support/real_readers.h"

#include "platform/sys/process.h"
#include "tests/support/cgm_check.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>

namespace fwtest {

bool run_program(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
    long pid = plat::start_program(program, args);
    return pid > 0 && plat::wait_program(pid, timeout_ms) == 0;
}

bool office_convert(const std::string& soffice, const std::string& file, const std::string& format,
                    const std::filesystem::path& out_dir, const std::filesystem::path& profile) {
    // Every metafile a test hands to a reader is first checked element by
    // element: a reader may take a faulty file without a word.
    if (std::filesystem::path(file).extension() == ".cgm") {
        const std::string faults = cgm_file_faults(file);
        EXPECT_EQ(faults, "") << file;
    }
    return run_program(soffice,
                       {"--headless", "--norestore", "-env:UserInstallation=file://" + profile.string(),
                        "--convert-to", format, "--outdir", out_dir.string(), file},
                       180000);
}

bool scribus_to_pdf(const std::string& scribus, const std::string& file, const std::string& pdf,
                    const std::filesystem::path& work_dir) {
    EXPECT_EQ(cgm_file_faults(file), "") << file;
    const std::filesystem::path script = work_dir / "place_metafile.py";
    std::ofstream(script) << "import os, scribus\n"
                             "scribus.newDocument((297, 210), (0, 0, 0, 0), scribus.PORTRAIT, 1,\n"
                             "                    scribus.UNIT_MILLIMETERS, scribus.PAGE_1, 0, 1)\n"
                             "scribus.placeVectorFile(" << std::quoted(file) << ", 0, 0)\n"
                             "pdf = scribus.PDFfile()\n"
                             "pdf.file = " << std::quoted(pdf) << "\n"
                             "pdf.save()\n"
                             "os._exit(0)\n";
    std::filesystem::remove(pdf);
    return run_program(scribus, {"-g", "-ns", "-py", script.string()}, 180000) &&
           std::filesystem::exists(pdf);
}

} // namespace fwtest
