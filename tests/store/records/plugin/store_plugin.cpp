// A plug-in with a record store of its own, as the program's plug-ins have,
// for the tests that load it, let it write and unload it at once.
#include "store/records/record_store.h"

#include <string>

namespace {

std::string record_text(int key) { return "record " + std::to_string(key) + std::string(200, 'x'); }

} // namespace

// Writes records 1..count of kind 90 to a new file at path (all in one
// batch when batched), and closes it. 0, or the failing call's code.
extern "C" int store_plugin_write(const char* path, int count, int batched) {
    r3_handle h = 0;
    if (int rc = R3CREATE(path, &h, "WELLFILE", 16, nullptr)) return rc;
    if (batched) r3_batch_begin(h);
    for (int key = 1; key <= count; ++key) {
        const std::string text = record_text(key);
        if (int rc = R3WRITE(h, 90, key, 0, nullptr, 0, text.data(), static_cast<int>(text.size()))) return rc;
    }
    if (batched) r3_batch_end(h);
    return R3CLOSE(&h);
}
