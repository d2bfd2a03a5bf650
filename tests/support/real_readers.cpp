#include "tests/support/real_readers.h"

#include "platform/sys/process.h"

namespace fwtest {

bool run_program(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
    long pid = plat::start_program(program, args);
    return pid > 0 && plat::wait_program(pid, timeout_ms) == 0;
}

bool office_convert(const std::string& soffice, const std::string& file, const std::string& format,
                    const std::filesystem::path& out_dir, const std::filesystem::path& profile) {
    return run_program(soffice,
                       {"--headless", "--norestore", "-env:UserInstallation=file://" + profile.string(),
                        "--convert-to", format, "--outdir", out_dir.string(), file},
                       180000);
}

} // namespace fwtest
