// A file layer for the well record tests that fails the writes or reads a
// test picks, so a fault can be put in the middle of one operation.
#pragma once
#include "platform/sys/file_io.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace welltest {

class fault_layer : public plat::file_ops_forward {
  public:
    fault_layer() : file_ops_forward(plat::posix_file_ops()) {}
    // True: this write fails (it sees the bytes it would write).
    std::function<bool(const void* bytes, size_t size)> fail_write;
    bool fail_reads = false;
    // True: this open fails (it sees the path and the open flags).
    std::function<bool(const char* path, int flags)> fail_open;
    int failed_writes = 0;

    int open(const char* path, int flags) override {
        return fail_open && fail_open(path, flags) ? -1 : next_.open(path, flags);
    }
    long write(int fh, const void* b, size_t n) override {
        if (fail_write && fail_write(b, n)) {
            ++failed_writes;
            return -1;
        }
        return next_.write(fh, b, n);
    }
    long read(int fh, void* b, size_t n) override { return fail_reads ? -1 : next_.read(fh, b, n); }

    // Fails every write whose bytes hold the text.
    void fail_writes_holding(std::string text) {
        fail_write = [text](const void* b, size_t n) {
            const char* p = static_cast<const char*>(b);
            return std::search(p, p + n, text.begin(), text.end()) != p + n;
        };
    }
};

} // namespace welltest
