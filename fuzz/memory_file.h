// A file layer for fuzz targets: one path is served from memory (reads,
// writes and seeks on a copy of the input), every other path goes to the
// host's files.
#pragma once
#include "platform/sys/file_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fwfuzz {

class memory_file : public plat::file_ops_forward {
  public:
    static constexpr int handle = 1 << 28; // far above any real descriptor

    memory_file(std::string path, const uint8_t* data, size_t size)
        : file_ops_forward(plat::posix_file_ops()), path_(std::move(path)),
          bytes_(data, data + size) {}

    const std::vector<uint8_t>& bytes() const { return bytes_; }

    int open(const char* path, int flags) override {
        if (path_ != path) return next_.open(path, flags);
        at_ = 0;
        return handle;
    }
    long read(int fh, void* buffer, size_t size) override {
        if (fh != handle) return next_.read(fh, buffer, size);
        size_t n = at_ < bytes_.size() ? std::min(size, bytes_.size() - at_) : 0;
        if (n) std::memcpy(buffer, bytes_.data() + at_, n); // an empty file has no bytes at all
        at_ += n;
        return static_cast<long>(n);
    }
    long write(int fh, const void* buffer, size_t size) override {
        if (fh != handle) return next_.write(fh, buffer, size);
        if (size == 0) return 0;
        if (bytes_.size() < at_ + size) bytes_.resize(at_ + size);
        std::memcpy(bytes_.data() + at_, buffer, size);
        at_ += size;
        return static_cast<long>(size);
    }
    int64_t seek(int fh, int64_t offset, plat::seek_origin origin) override {
        if (fh != handle) return next_.seek(fh, offset, origin);
        int64_t base = origin == plat::seek_cur   ? static_cast<int64_t>(at_)
                       : origin == plat::seek_end ? static_cast<int64_t>(bytes_.size())
                                                  : 0;
        if (base + offset < 0) return -1;
        at_ = static_cast<size_t>(base + offset);
        return base + offset;
    }
    int close(int fh) override { return fh == handle ? 0 : next_.close(fh); }

  private:
    std::string path_;
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

} // namespace fwfuzz
