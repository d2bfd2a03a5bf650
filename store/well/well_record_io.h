// The steps every well record reader and writer shares: find the one record
// of a key, read both parts into owned buffers, write or replace a record,
// delete one that may be missing. Internal to the well record files.
#pragma once
#include "store/records/record_store.h"

#include "store/base/errors.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace well_io {

struct parts {
    bool has_header = false;        // the record has a header part
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
};

enum class found { none, one, fault };

// Reader steps: count the records of (kind, key, subkey); more than one is
// 3000007 under name; a fault of the search is traced under name; none is no
// error. With one, reads both parts (a fault is traced under name).
found read_one(r3_handle handle, int kind, int key, int subkey, const char* name, parts* out);

// Writes a record; a fault is traced under name with text. An empty data
// part gives no data part, so a stored data part stays.
int write(r3_handle handle, int kind, int key, int subkey, std::span<const uint8_t> header,
          std::span<const uint8_t> data, const char* name, const char* text);

// Writes a record whose data part is replaced whole: with an empty data
// part the stored record is deleted first, so old rows never come back.
int replace(r3_handle handle, int kind, int key, int subkey, std::span<const uint8_t> header,
            std::span<const uint8_t> data, const char* name, const char* text);

// Deletes a record; a missing record is no fault. Returns 0 or the code.
int remove(r3_handle handle, int kind, int key, int subkey);

// Runs a reader or writer body, turning a failed allocation into 1000002
// under name (exceptions never leave the record layer); on_memory is the
// result then.
void report_memory(const char* name);

template <typename R, typename F> R guarded(const char* name, R on_memory, F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        report_memory(name);
        return on_memory;
    }
}

template <typename F> void guarded(const char* name, F&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        report_memory(name);
    }
}

// Reads the one record (kind, key, subkey) into a new T through decode
// (parts, T*) -> 0 or a code. None for a missing record (no fault) and on any
// fault; a decoder's code goes on the stack under name, with `damaged` as
// its text for 1000516.
template <class T, class Decode>
std::unique_ptr<T> read_decoded(r3_handle handle, int kind, int key, int subkey, const char* name,
                                const char* damaged, Decode&& decode) {
    parts p;
    if (read_one(handle, kind, key, subkey, name, &p) != found::one) return nullptr;
    auto out = std::make_unique<T>();
    if (int bad = decode(p, out.get())) {
        err_set(name, bad, bad == ERR_CONTENT ? damaged : nullptr, nullptr);
        return nullptr;
    }
    return out;
}

} // namespace well_io
