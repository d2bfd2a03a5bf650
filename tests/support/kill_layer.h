// A file layer for kill tests: the process that installs it dies with
// SIGKILL as soon as its n-th write is done, so a test that forks a writer
// can stop it after each write in turn.
#pragma once
#include "platform/sys/file_io.h"

#include <csignal>
#include <cstddef>

namespace fwtest {

class kill_after_writes : public plat::file_ops_forward {
public:
    explicit kill_after_writes(int n) : file_ops_forward(plat::posix_file_ops()), left_(n) {}
    long write(int fh, const void* b, size_t size) override {
        long put = next_.write(fh, b, size);
        if (--left_ == 0) std::raise(SIGKILL);
        return put;
    }

private:
    int left_;
};

} // namespace fwtest
