// Classic file-handle access (open, read, write, seek, close) over POSIX,
// behind an interface that tests replace to inject failed writes, short reads
// or failed renames. Every caller of the record store, trace files and other
// handle-based formats goes through file_layer(), never POSIX directly.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Open flags of our own, mapped onto the host's in the POSIX layer.
enum : int {
    f_read = 0x0,
    f_write = 0x1,
    f_readwrite = 0x2,
    f_create = 0x100,
    f_truncate = 0x200,
    f_exclusive = 0x400,
    f_append = 0x800,
    // A file the open creates is readable and writable by its owner alone
    // (less where the umask says so), for a copy that takes the permissions
    // of the file it is to replace before it holds anything (files.h).
    f_private = 0x1000,
    // The path is taken as given, with no case-blind look for a name (a
    // work file whose name this program made beside a file it found):
    // in a folder of many files that look reads the whole folder.
    f_exact = 0x2000,
};

enum seek_origin : int { seek_set = 0, seek_cur = 1, seek_end = 2 };

class file_ops {
public:
    virtual ~file_ops() = default;
    // Returns a handle >= 0, or -1 on failure.
    virtual int open(const char* path, int flags) = 0;
    // Return the bytes moved, or -1 on failure.
    virtual long read(int fh, void* buffer, size_t size) = 0;
    virtual long write(int fh, const void* buffer, size_t size) = 0;
    // Returns the new offset, or -1.
    virtual int64_t seek(int fh, int64_t offset, seek_origin origin) = 0;
    // Positional transfers: one read or write of up to size bytes at
    // offset, with the results of read and write. Where the handle's own
    // position stands afterwards is left open, so a caller that uses them
    // keeps its own offsets. These forms seek and then call read or write,
    // so a layer that overrides only those sees positional transfers too;
    // the host's layer moves the bytes in one call without seeking (and, on
    // a handle opened with f_append, writes at the end whatever the offset).
    virtual long read_at(int fh, void* buffer, size_t size, int64_t offset);
    virtual long write_at(int fh, const void* buffer, size_t size, int64_t offset);
    // Copies up to size bytes at from_offset of one handle to to_offset of
    // another: the bytes copied, or -1 with errno (ENOSPC for a full disk).
    // Fewer where the source ends, or where the system copies in parts or a
    // signal cuts the copy short: a caller goes on with the rest. The base
    // form reads and then writes every byte it read through this layer's
    // own positional calls; the host's layer copies inside the system where
    // it can.
    virtual long copy_at(int from_fh, int64_t from_offset, int to_fh, int64_t to_offset, size_t size);
    // The rest return 0 on success, -1 on failure.
    virtual int close(int fh) = 0;
    virtual int truncate(int fh, int64_t size) = 0;
    virtual int sync(int fh) = 0;
    // Starts writing size bytes from offset to the device and returns
    // without waiting: a hint that lets a later sync find less to do, never
    // a promise. The base form does nothing and returns 0.
    virtual int write_back(int fh, int64_t offset, int64_t size);
    virtual int rename(const char* from, const char* to) = 0;
    virtual int remove(const char* path) = 0;
};

// The host's own implementation.
file_ops& posix_file_ops();

// The layer in use: the host's unless a test installed another. Passing
// nullptr restores the host's.
file_ops& file_layer();
void set_file_layer(file_ops* ops);

// A forwarding base: a test derives from it and overrides only the calls it
// wants to fail. Positional transfers and copies are not passed on as such:
// they take the base forms above, which end in this layer's own seek, read
// and write, so a layer that fails writes fails positional ones too.
class file_ops_forward : public file_ops {
public:
    explicit file_ops_forward(file_ops& next) : next_(next) {}
    int open(const char* path, int flags) override { return next_.open(path, flags); }
    long read(int fh, void* b, size_t n) override { return next_.read(fh, b, n); }
    long write(int fh, const void* b, size_t n) override { return next_.write(fh, b, n); }
    int64_t seek(int fh, int64_t o, seek_origin w) override { return next_.seek(fh, o, w); }
    int close(int fh) override { return next_.close(fh); }
    int truncate(int fh, int64_t s) override { return next_.truncate(fh, s); }
    int sync(int fh) override { return next_.sync(fh); }
    int write_back(int fh, int64_t o, int64_t n) override { return next_.write_back(fh, o, n); }
    int rename(const char* f, const char* t) override { return next_.rename(f, t); }
    int remove(const char* p) override { return next_.remove(p); }

protected:
    file_ops& next_;
};

// Scoped installation of a test layer.
class scoped_file_layer {
public:
    explicit scoped_file_layer(file_ops& ops) { set_file_layer(&ops); }
    ~scoped_file_layer() { set_file_layer(nullptr); }
    scoped_file_layer(const scoped_file_layer&) = delete;
    scoped_file_layer& operator=(const scoped_file_layer&) = delete;
};

} // namespace plat
