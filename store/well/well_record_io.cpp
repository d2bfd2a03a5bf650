// Shared steps of the well record readers and writers.
#include "store/well/well_record_io.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"

#include <climits>
#include <cstdlib>

namespace well_io {

namespace {

// Wraps the record store's find, read, write and delete calls so that readers and writers share
// one way of handling faults. Reading finds first and reads only a single match, then moves the
// store's buffers into vectors through take. Faults stay on the error stack, traced under the
// caller's name, except that remove clears the code for a missing record.
std::vector<uint8_t> take(unsigned char* buffer, int length) {
    std::vector<uint8_t> out;
    if (buffer && length > 0) out.assign(buffer, buffer + length);
    std::free(buffer);
    return out;
}

} // namespace

void report_memory(const char* name) { err_set(name, ERR_MEMORY, nullptr, nullptr); }

found read_one(r3_handle handle, int kind, int key, int subkey, const char* name, parts* out) {
    int count = R3FIND(handle, kind, key, subkey, nullptr);
    // The search signals a fault through the error stack, so the count means nothing until the
    // stack has been checked.
    if (err_code()) {
        err_trace(name, nullptr);
        return found::fault;
    }
    if (count > 1) {
        err_set(name, ERR_WELL_RECORD, nullptr, nullptr);
        return found::fault;
    }
    if (count == 0) return found::none;

    unsigned char* header = nullptr;
    unsigned char* data = nullptr;
    int header_length = 0;
    int data_length = 0;
    int rc = R3READ(handle, kind, key, subkey, &header, &header_length, &data, &data_length);
    // Take the buffers first so that nothing leaks on the fault path.
    out->has_header = header != nullptr && header_length > 0;
    out->header = take(header, header_length);
    out->data = take(data, data_length);
    // The parts are filled even on this path; a caller may use them only after found::one.
    if (rc != 0 || err_code()) {
        err_trace(name, nullptr);
        return found::fault;
    }
    return found::one;
}

int write(r3_handle handle, int kind, int key, int subkey, std::span<const uint8_t> header,
          std::span<const uint8_t> data, const char* name, const char* text) {
    // Half the int range for each part keeps both length casts exact, and even the sum of the two
    // fits: 2 x 1073741823 = 2147483646.
    if (header.size() > INT_MAX / 2 || data.size() > INT_MAX / 2) {
        err_set(name, ERR_ARGUMENT, text, nullptr);
        return ERR_ARGUMENT;
    }
    int rc = R3WRITE(handle, kind, key, subkey, header.empty() ? nullptr : header.data(),
                     static_cast<int>(header.size()), data.empty() ? nullptr : data.data(),
                     static_cast<int>(data.size()));
    if (rc != 0) {
        err_trace(name, "%s", text);
        return err_code() ? err_code() : rc;
    }
    return 0;
}

int replace(r3_handle handle, int kind, int key, int subkey, std::span<const uint8_t> header,
            std::span<const uint8_t> data, const char* name, const char* text) {
    // write passes an empty data part as null, which would leave stored rows in place, so the
    // delete has to come first.
    if (data.empty() && remove(handle, kind, key, subkey) != 0) {
        err_trace(name, "%s", text);
        return err_code();
    }
    return write(handle, kind, key, subkey, header, data, name, text);
}

int remove(r3_handle handle, int kind, int key, int subkey) {
    int rc = R3DELETE(handle, kind, key, subkey);
    // This clears the stack before returning, so a first save of an empty set succeeds.
    if (err_code() == R3_ERR_NO_RECORD) {
        err_clear();
        return 0;
    }
    return err_code() ? err_code() : rc;
}

} // namespace well_io
