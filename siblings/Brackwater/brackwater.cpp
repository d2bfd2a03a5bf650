// Brackwater stand-in: the data-management link library. It keeps what it
// was told and writes one line per call to the file named by
// $BRACKWATER_LOG (nothing when unset), so tests can see the calls.
//
// Its position record (sendVTPos) is a 4-byte length followed by that many
// bytes.
#include "import/ipc/ipc_link.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>

namespace {

bool started = false;
std::string area;

void note(const std::string& line) {
    const char* path = std::getenv("BRACKWATER_LOG");
    if (!path || !*path) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

} // namespace

extern "C" {

int initKestrovia(uint32_t window, const char* area_name) {
    started = true;
    area = area_name ? area_name : "";
    char line[128];
    std::snprintf(line, sizeof line, "initKestrovia %08x ", window);
    note(line + area);
    return 1;
}

int sendVTPos(const void* record) {
    int32_t length = -1;
    if (record) std::memcpy(&length, record, sizeof length);
    note("sendVTPos " + std::to_string(length));
    return record ? 1 : 0;
}

void closeKestrovia() {
    started = false;
    note("closeKestrovia");
}

int getKVInfo(char* text1, char* text2) {
    note("getKVInfo");
    if (!text1 || !text2) return 0;
    std::snprintf(text1, kestrovia_text_size, "%s", started ? "Kestrovia data management" : "");
    std::snprintf(text2, kestrovia_text_size, "%s", started ? area.c_str() : "");
    return started ? 1 : 0;
}

} // extern "C"

static_assert(std::is_same_v<decltype(&initKestrovia), kestrovia_init_fn>);
static_assert(std::is_same_v<decltype(&sendVTPos), kestrovia_send_pos_fn>);
static_assert(std::is_same_v<decltype(&closeKestrovia), kestrovia_close_fn>);
static_assert(std::is_same_v<decltype(&getKVInfo), kestrovia_info_fn>);
