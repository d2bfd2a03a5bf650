// A file layer that records the steps which make a write durable: every sync
// (by the path its handle was opened with) and every rename, in order.
#pragma once
#include "platform/sys/file_io.h"

#include <map>
#include <string>
#include <vector>

namespace fwtest {

class sync_recorder : public plat::file_ops_forward {
  public:
    sync_recorder() : file_ops_forward(plat::posix_file_ops()) {}
    int open(const char* path, int flags) override {
        const int fh = next_.open(path, flags);
        if (fh >= 0) opened_[fh] = path;
        return fh;
    }
    int sync(int fh) override {
        steps.push_back("sync " + opened_[fh]);
        return next_.sync(fh);
    }
    int rename(const char* from, const char* to) override {
        steps.push_back(std::string("rename ") + from + " " + to);
        return next_.rename(from, to);
    }
    std::vector<std::string> steps;

  private:
    std::map<int, std::string> opened_;
};

} // namespace fwtest
