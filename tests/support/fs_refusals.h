// The file systems the machine has no mount of, as the platform's refusals
// stand in for them: one case each for the roads that publishing and
// locking take there.
#pragma once
#include "platform/sys/file_lock.h"

#include <array>

namespace fwtest {

struct fs_refusal_case {
    const char* what;
    plat::fs_refusals refused;
};

inline constexpr std::array<fs_refusal_case, 4> fs_refusal_cases = {{
    {"hard links refused (FAT, exFAT, some network and FUSE mounts)", {.hard_links = true}},
    {"hard links and renames that refuse to replace refused", {.hard_links = true, .noreplace_renames = true}},
    {"locks through an open for reading refused (NFS)", {.locks_through_read = true}},
    {"record locks refused", {.record_locks = true}},
}};

} // namespace fwtest
