// Helpers of the record store tests: raw little-endian access to file bytes
// (written independently of the code under test), hand-built files, and a
// file layer that fails chosen calls.
#pragma once
#include "platform/sys/file_io.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/records/record_store_layout.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace r3test {

// Whether this build runs under the address or thread sanitizer: a long
// sweep runs whole in the plain build and as a sample there.
inline bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

inline int32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

inline int32_t be32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

inline void put_le32(std::string& bytes, size_t at, int32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A file's bytes with the store's change count, which a file whose first
// entry has room for it keeps in that entry's reserved bytes (the tag
// "r3c", a flag byte, the count), read as no count: zeros. The count moves
// with every change, and a writer may end its last change a little later.
inline std::string without_count(std::string bytes) {
    constexpr size_t at = 256 + 24;
    if (bytes.size() >= at + 8 && bytes.compare(at, 3, "r3c") == 0) {
        if (bytes[at + 3] & 1) bytes.replace(at, 8, std::string("r3old\0\0\0", 8));
        else bytes.replace(at, 8, std::string(8, '\0'));
    }
    return bytes;
}

struct raw_entry {
    int32_t type, key, offset, allocated, used, subkey;
};

// A record file built byte by byte: header, index of count entries (the
// given ones first), then filler up to size bytes.
inline std::string raw_file(int32_t count, const std::vector<raw_entry>& entries, size_t size,
                            const char* type_name = "WELLFILE", int32_t revision = 2,
                            const char* magic = "   R3\r\n") {
    std::string f(256 + 32 * static_cast<size_t>(count), '\0');
    f.replace(0, 7, magic);
    f.replace(8, std::string(type_name).size(), type_name);
    put_le32(f, 24, revision);
    put_le32(f, 28, count);
    put_le32(f, 32, 32);
    put_le32(f, 36, 256);
    for (size_t i = 0; i < entries.size(); ++i) {
        const raw_entry& e = entries[i];
        size_t at = 256 + 32 * i;
        put_le32(f, at, e.type);
        put_le32(f, at + 4, e.key);
        put_le32(f, at + 8, e.offset);
        put_le32(f, at + 12, e.allocated);
        put_le32(f, at + 16, e.used);
        put_le32(f, at + 20, e.subkey);
    }
    if (f.size() < size) f.resize(size, '\0');
    return f;
}

// A file layer that fails the calls a test picks.
class failing_ops : public plat::file_ops_forward {
public:
    failing_ops() : file_ops_forward(plat::posix_file_ops()) {}
    std::function<bool(size_t size)> fail_write;           // true: this write fails
    std::function<bool(const char* path)> fail_open;
    bool fail_rename = false;
    bool fail_sync = false;
    int writes = 0;

    int open(const char* path, int flags) override {
        if (fail_open && fail_open(path)) return -1;
        return next_.open(path, flags);
    }
    long write(int fh, const void* b, size_t n) override {
        ++writes;
        if (fail_write && fail_write(n)) return -1;
        return next_.write(fh, b, n);
    }
    int rename(const char* from, const char* to) override {
        return fail_rename ? -1 : next_.rename(from, to);
    }
    int sync(int fh) override { return fail_sync ? -1 : next_.sync(fh); }
};

// Record contents that name their key, so a misplaced read shows.
inline std::string content(int type, int key, int subkey, size_t size, int version = 0) {
    std::string s(size, '\0');
    uint32_t x = static_cast<uint32_t>(type * 7919 + key * 104729 + subkey * 31 + version * 613 + 1);
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

inline int write_rec(r3_handle h, int type, int key, int subkey, const std::string& header,
                     const std::string& data) {
    return R3WRITE(h, type, key, subkey, header.empty() ? nullptr : header.data(),
                   static_cast<int>(header.size()), data.empty() ? nullptr : data.data(),
                   static_cast<int>(data.size()));
}

// The messages of the calling thread's error stack, one line each.
inline std::string reported_text() {
    std::string text;
    for (int i = 0; i < err_depth(); ++i)
        if (const err_entry* e = err_entry_at(i); e && e->message) text += std::string(e->message) + "\n";
    return text;
}

// Compactions' work files in a folder.
inline size_t work_files(const std::filesystem::path& folder) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        n += e.path().filename().string().find(".r3t-") != std::string::npos;
    return n;
}

struct record {
    int rc = 0;
    std::string header, data;
};

inline record read_rec(r3_handle h, int type, int key, int subkey) {
    unsigned char* hp = nullptr;
    unsigned char* dp = nullptr;
    int hl = -1, dl = -1;
    record r;
    r.rc = R3READ(h, type, key, subkey, &hp, &hl, &dp, &dl);
    if (r.rc == 0) {
        if (hl > 0) r.header.assign(reinterpret_cast<char*>(hp), hl);
        if (dl > 0) r.data.assign(reinterpret_cast<char*>(dp), dl);
    }
    std::free(hp);
    std::free(dp);
    return r;
}

inline std::vector<r3_index_entry> list_all(r3_handle h) {
    r3_index_entry* list = nullptr;
    int n = R3LISTALL(h, &list);
    std::vector<r3_index_entry> out(list, list + n);
    std::free(list);
    return out;
}

inline std::vector<r3_index_entry> find(r3_handle h, int type, int key, int subkey) {
    r3_index_entry* list = nullptr;
    int n = R3FIND(h, type, key, subkey, &list);
    std::vector<r3_index_entry> out(list, list + n);
    std::free(list);
    return out;
}

// A layout table must cover its structure without gaps or overlaps, and
// every number must pass the byte-order routines: on this little-endian
// host it is stored as the value's own bytes, and with the swap forced the
// same bytes reversed; bytes and text are never reversed. Both round-trip.
template <typename T> void check_layout(const stored_layout<T>& layout, const T& value) {
    int at = 0;
    for (const layout_field& f : layout.fields) {
        EXPECT_EQ(f.offset, at) << f.name;
        at += f.width;
    }
    EXPECT_EQ(at, layout.size);
    std::string raw[2];
    for (int swap : {0, 1}) {
        byte_order_force(swap);
        raw[swap].assign(layout.size, '\0');
        layout_encode(layout, value, reinterpret_cast<unsigned char*>(raw[swap].data()));
        T back{};
        layout_decode(layout, reinterpret_cast<const unsigned char*>(raw[swap].data()), back);
        EXPECT_EQ(std::memcmp(&back, &value, sizeof(T)), 0) << "round trip, swap " << swap;
    }
    byte_order_detect();
    for (const layout_field& f : layout.fields) {
        std::string plain = raw[0].substr(f.offset, f.width), swapped = raw[1].substr(f.offset, f.width);
        if (f.type == field_type::bytes || f.type == field_type::text) {
            EXPECT_EQ(swapped, plain) << f.name;
            continue;
        }
        std::string own(reinterpret_cast<const char*>(&value) + f.member, f.width);
        EXPECT_EQ(plain, own) << f.name << " as the value's little-endian bytes";
        std::reverse(swapped.begin(), swapped.end());
        EXPECT_EQ(swapped, plain) << f.name << " reversed with the swap forced";
    }
}

// Every test starts with an empty stack and leaves no slot open.
class store_test : public ::testing::Test {
protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        for (r3_handle h = 1; h <= r3_slot_count; ++h) {
            r3_handle copy = h;
            R3CLOSE(&copy);
        }
        byte_order_detect();
        err_clear();
    }
    std::string path(const std::string& name = "well.dat") const { return dir.file(name); }
    r3_handle create(const std::string& p, int count = 100, const char* type = "WELLFILE") {
        r3_handle h = 0;
        EXPECT_EQ(R3CREATE(p.c_str(), &h, type, count, nullptr), 0);
        return h;
    }
    fwtest::scratch_dir dir;
};

} // namespace r3test
