// Any bytes as a record file, and as a trace file. The files live in memory
// behind the file layer. A file the store accepts must survive a write, a
// delete and a compaction by the store itself: afterwards it must open
// again and hold what was written.
#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/records/trace_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Files in memory, with the classic handle calls over them.
class memory_files final : public plat::file_ops {
public:
    // Drops the files and handles left by the previous input, so runs do not see each other's
    // writes. The handle counter is not reset and keeps growing.
    void reset(const uint8_t* data, size_t size) {
        files_.clear();
        open_.clear();
        files_["in.dat"].assign(data, data + size);
    }
    int open(const char* path, int flags) override {
        auto it = files_.find(path);
        if (it == files_.end()) {
            // Without f_create a missing path fails and leaves the map untouched. No other access
            // flag is kept, so any open handle can both read and write.
            if (!(flags & plat::f_create)) return -1;
            it = files_.emplace(path, std::vector<uint8_t>{}).first;
        }
        if (flags & plat::f_truncate) it->second.clear();
        int fh = next_++;
        open_[fh] = {path, 0};
        return fh;
    }
    long read(int fh, void* buffer, size_t size) override {
        auto* h = find(fh);
        if (!h) return -1;
        const auto& bytes = files_[h->path];
        // A position at or past the end reads as 0 bytes, not as an error. Nearer the end the
        // count is cut: 10 bytes asked at position 6 of an 8-byte file give 2.
        if (h->pos >= static_cast<int64_t>(bytes.size())) return 0;
        size_t n = std::min(size, bytes.size() - static_cast<size_t>(h->pos));
        std::memcpy(buffer, bytes.data() + h->pos, n);
        h->pos += static_cast<int64_t>(n);
        return static_cast<long>(n);
    }
    long write(int fh, const void* buffer, size_t size) override {
        auto* h = find(fh);
        if (!h) return -1;
        auto& bytes = files_[h->path];
        // Grows the file to reach the end of the write, and resize fills any gap with zeros: 2
        // bytes written at position 10 of a 4-byte file make it 12 long, with bytes 4 to 9 zero.
        if (bytes.size() < static_cast<size_t>(h->pos) + size) bytes.resize(static_cast<size_t>(h->pos) + size);
        std::memcpy(bytes.data() + h->pos, buffer, size);
        h->pos += static_cast<int64_t>(size);
        return static_cast<long>(size);
    }
    int64_t seek(int fh, int64_t offset, plat::seek_origin origin) override {
        auto* h = find(fh);
        if (!h) return -1;
        int64_t base = origin == plat::seek_set ? 0 : origin == plat::seek_cur ? h->pos : static_cast<int64_t>(files_[h->path].size());
        // A target before the start fails and leaves the position as it was; one past the end is
        // accepted, and read and write deal with it.
        if (base + offset < 0) return -1;
        return h->pos = base + offset;
    }
    int close(int fh) override { return open_.erase(fh) ? 0 : -1; }
    int truncate(int fh, int64_t size) override {
        auto* h = find(fh);
        if (!h) return -1;
        // Also lengthens, with zeros. Positions of open handles stay put, so one may end up past
        // the new end.
        files_[h->path].resize(static_cast<size_t>(size));
        return 0;
    }
    int sync(int) override { return 0; }
    int rename(const char* from, const char* to) override {
        auto it = files_.find(from);
        if (it == files_.end()) return -1;
        // Replaces any file already at the new path. Open handles hold a path, not the bytes, so a
        // handle on that path now sees the moved contents.
        files_[to] = std::move(it->second);
        files_.erase(from);
        return 0;
    }
    int remove(const char* path) override { return files_.erase(path) ? 0 : -1; }

private:
    struct handle {
        std::string path;
        int64_t pos;
    };
    handle* find(int fh) {
        auto it = open_.find(fh);
        return it == open_.end() ? nullptr : &it->second;
    }
    std::map<std::string, std::vector<uint8_t>> files_;
    std::map<int, handle> open_;
    int next_ = 3;
};

void read_all(r3_handle h) {
    r3_header_block info;
    R3INFO(h, &info);
    r3_index_entry* list = nullptr;
    int n = R3LISTALL(h, &list);
    for (int i = 0; i < n && i < 64; ++i) {
        unsigned char* header = nullptr;
        unsigned char* data = nullptr;
        int hl = 0, dl = 0;
        if (R3READ(h, list[i].type, list[i].key, list[i].subkey, &header, &hl, &data, &dl) == 0 && hl > 0) std::free(header);
        // Both pointers start null, so this free is harmless when the read stored nothing.
        std::free(data);
    }
    std::free(list);
    R3FIND(h, -1, -1, 0, nullptr);
    R3LIST(h, nullptr);
}

bool holds(r3_handle h, const std::string& head, const std::string& data) {
    unsigned char* hp = nullptr;
    unsigned char* dp = nullptr;
    int hl = 0, dl = 0;
    if (R3READ(h, 77, 1, 0, &hp, &hl, &dp, &dl) != 0) return false;
    // Lengths are compared first, so memcmp runs only when both parts have the expected size.
    bool same = hl == static_cast<int>(head.size()) && dl == static_cast<int>(data.size()) &&
                std::memcmp(hp, head.data(), hl) == 0 && std::memcmp(dp, data.data(), dl) == 0;
    std::free(hp);
    std::free(dp);
    return same;
}

void record_file() {
    char name[16];
    r3_check_magic("in.dat", name);
    r3_handle h = 0;
    if (R3OPEN("in.dat", &h, R3_MODE_READWRITE) != 0) return;
    read_all(h);
    const std::string head = "hh", data(300, 'd');
    bool wrote = R3WRITE(h, 77, 1, 0, head.data(), 2, data.data(), 300) == 0;
    if (wrote && !holds(h, head, data)) std::abort();
    r3_index_entry* live = nullptr;
    int n = R3LIST(h, &live);
    // Deletes the first listed record that is not of type 77, so the record checked afterwards
    // stays in place.
    for (int i = 0; i < n; ++i)
        if (live[i].type != 77) {
            R3DELETE(h, live[i].type, live[i].key, live[i].subkey);
            break;
        }
    std::free(live);
    // Compaction takes the handle by address and may change it, hence the test for zero before
    // closing.
    bool compacted = R3COMPACT(&h, 1) == 0;
    if (wrote && compacted && !holds(h, head, data)) std::abort();
    if (h) R3CLOSE(&h);
    // Reopening is demanded only when both the write and the compaction succeeded; a store that
    // refused either one proves nothing here.
    if (!wrote || !compacted) return;
    // What the store wrote itself must open again.
    if (R3OPEN("in.dat", &h, R3_MODE_READ) != 0) std::abort();
    read_all(h);
    if (!holds(h, head, data)) std::abort();
    R3CLOSE(&h);
}

// Runs on in.dat as record_file left it, which differs from the input if the store changed it.
void trace_file() {
    int h = -1, n = 0;
    if (R2OPEN("in.dat", &n, nullptr, nullptr, nullptr, nullptr, &h) != 0) return;
    for (int t = 1; t <= n && t <= 64; ++t) {
        // Traces count from 1. The number goes in through a copy, so the call cannot disturb the
        // loop counter.
        int count = 0, trace = t;
        std::free(R2READ(&trace, &count, nullptr, &h));
    }
    r2_curve_info info;
    int* samples = nullptr;
    if (r2_get_curve(&h, 5500, &samples, &info, 2, 1) == 0) std::free(samples);
    R2MAXT(nullptr, &h);
    R2CLSE(&h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static memory_files files;
    plat::set_file_layer(&files);
    files.reset(data, size);
    err_clear();
    record_file();
    trace_file();
    err_clear();
    // Detaches the memory files again, so the layer is installed only while an input runs.
    plat::set_file_layer(nullptr);
    return 0;
}
