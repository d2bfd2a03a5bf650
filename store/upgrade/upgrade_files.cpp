// Work files of conversions, and the revision stamp.
#include "store/upgrade/upgrade_files.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/records/record_store.h"
#include "store/upgrade/revision_upgrade.h"

#include <cstdint>
#include <vector>

namespace {

constexpr size_t copy_block = 65534;
constexpr int revision_offset = 24;

struct open_file {
    int fh = -1;
    ~open_file() {
        if (fh >= 0) plat::file_layer().close(fh);
    }
};

int copy_blocks(int from, int to) {
    std::vector<uint8_t> buffer(copy_block);
    for (;;) {
        long n = plat::file_layer().read(from, buffer.data(), buffer.size());
        if (n < 0) return ERR_READ;
        if (n == 0) return 0;
        if (plat::file_layer().write(to, buffer.data(), static_cast<size_t>(n)) != n) return ERR_WRITE;
    }
}

int stamp_failed(int code, const char* path) {
    err_warn_clear("set_revision_name", code, code == ERR_OPEN ? path : nullptr, nullptr);
    return 1;
}

} // namespace

std::string upgrade_work_name(const char* path) { return std::string(path) + ".upgrade"; }

int copy_whole_file(const char* from, const char* to) {
    plat::file_ops& fs = plat::file_layer();
    open_file in, out;
    in.fh = fs.open(from, plat::f_read);
    if (in.fh < 0) {
        err_set("copy_whole_file", ERR_OPEN, from, nullptr);
        return ERR_OPEN;
    }
    out.fh = fs.open(to, plat::f_write | plat::f_create | plat::f_truncate);
    if (out.fh < 0) {
        err_set("copy_whole_file", ERR_CREATE, to, nullptr);
        return ERR_CREATE;
    }
    int code = copy_blocks(in.fh, out.fh);
    if (code == 0 && fs.sync(out.fh) != 0) code = ERR_WRITE;
    if (fs.close(out.fh) != 0 && code == 0) code = ERR_CLOSE;
    out.fh = -1;
    if (code == 0) return 0;
    err_set("copy_whole_file", code, to, nullptr);
    fs.remove(to);
    return code;
}

int replace_with_work_file(const char* work, const char* path) {
    if (plat::publish_file(work, path)) return 0;
    err_set("replace_with_work_file", ERR_WRITE, path, nullptr);
    return ERR_WRITE;
}

void discard_work_file(const char* work) { plat::file_layer().remove(work); }

int set_revision_name(const char* path) {
    plat::file_ops& fs = plat::file_layer();
    open_file f;
    f.fh = fs.open(path, plat::f_readwrite);
    if (f.fh < 0) return stamp_failed(ERR_OPEN, path);
    uint8_t header[r3_header_bytes];
    if (fs.read(f.fh, header, sizeof header) != static_cast<long>(sizeof header)) return stamp_failed(ERR_READ, path);
    int32_t revision = r3_revision;
    swap_copy_int(header + revision_offset, &revision);
    if (fs.seek(f.fh, 0, plat::seek_set) != 0) return stamp_failed(ERR_SEEK, path);
    if (fs.write(f.fh, header, sizeof header) != static_cast<long>(sizeof header)) return stamp_failed(ERR_WRITE, path);
    int fh = f.fh;
    f.fh = -1;
    if (fs.close(fh) != 0) return stamp_failed(ERR_CLOSE, path);
    return 0;
}
