// Work files, locks and kept originals of conversions, and the revision
// stamp.
#include "store/upgrade/upgrade_files.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/records/record_store.h"
#include "store/upgrade/revision_upgrade.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t copy_block = 65534;
constexpr int revision_offset = 24;
constexpr auto lock_wait = std::chrono::seconds(120);
constexpr auto lock_retry = std::chrono::milliseconds(10);
constexpr const char* work_suffix = ".upgrade";
constexpr int max_kept_copies = 999;

std::atomic<unsigned> work_counter{0};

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

// One try at the lock: 0 held, 1 busy or replaced meanwhile (try again),
// -1 a fault (on the stack).
int try_take(const char* path, int* held) {
    plat::file_ops& fs = plat::file_layer();
    int fh = fs.open(path, plat::f_readwrite);
    if (fh < 0) {
        err_set("upgrade_lock", ERR_OPEN, path, nullptr);
        return -1;
    }
    int r = plat::try_lock(fh, plat::lock_kind::exclusive);
    // A converter that held the lock before us has renamed its work file
    // over the path: the lock on the file it replaced guards nothing.
    if (r == 0 && plat::handle_is_path(fh, path)) {
        *held = fh;
        return 0;
    }
    fs.close(fh);
    if (r < 0) {
        err_set("upgrade_lock", ERR_INTERNAL, path, "The file cannot be locked");
        return -1;
    }
    return 1;
}

std::string revision_suffix(int revision_code) {
    return revision_code == ERR_OLD_REVISION_0 ? ".rev0" : ".rev1";
}

} // namespace

upgrade_lock::~upgrade_lock() {
    if (fh_ >= 0) plat::file_layer().close(fh_);
}

int upgrade_lock::take(const char* path) {
    const auto until = std::chrono::steady_clock::now() + lock_wait;
    for (;;) {
        int r = try_take(path, &fh_);
        if (r == 0) return 0;
        if (r < 0) return err_code();
        if (std::chrono::steady_clock::now() >= until) {
            err_set("upgrade_lock", ERR_INTERNAL, path, "The file is being converted by another program");
            return ERR_INTERNAL;
        }
        std::this_thread::sleep_for(lock_retry);
    }
}

int lock_old_file(const char* path, revision_probe probe, const char* name, upgrade_lock* lock) {
    int code = probe(path);
    if (code <= 0) return code;
    if (lock->take(path) != 0) {
        err_warn_clear(name, err_code(), path, nullptr);
        return -1;
    }
    code = probe(path);
    if (code > 0) remove_stale_work_files(path);
    return code;
}

std::string upgrade_work_name(const char* path) {
    return std::string(path) + work_suffix + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(work_counter.fetch_add(1));
}

void remove_stale_work_files(const char* path) {
    std::filesystem::path original(plat::resolve_path(path));
    std::string prefix = original.filename().string() + work_suffix;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(original.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == prefix || name.starts_with(prefix + "-")) plat::file_layer().remove(it->path().c_str());
    }
}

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

int keep_original(const char* path, int revision_code, std::string* kept) {
    const std::string base = std::string(path) + revision_suffix(revision_code);
    for (int k = 1; k <= max_kept_copies; ++k) {
        *kept = k == 1 ? base : base + "." + std::to_string(k);
        if (plat::path_exists(*kept)) continue;
        // A copy through a work file of its own, published only where no
        // file of that name has appeared meanwhile.
        std::string work = upgrade_work_name(path);
        if (int code = copy_whole_file(path, work.c_str())) return code;
        int r = plat::rename_noreplace(work.c_str(), kept->c_str());
        if (r == 0) return 0;
        discard_work_file(work.c_str());
        if (r < 0) {
            err_set("keep_original", ERR_CREATE, kept->c_str(), nullptr);
            return ERR_CREATE;
        }
    }
    err_set("keep_original", ERR_CREATE, base.c_str(), "Too many kept copies of the file");
    return ERR_CREATE;
}

int replace_with_work_file(const char* work, const char* path) {
    if (plat::publish_file(work, path)) return 0;
    err_set("replace_with_work_file", ERR_WRITE, path, nullptr);
    return ERR_WRITE;
}

void discard_work_file(const char* work) { plat::file_layer().remove(work); }

int publish(const std::string& work, const char* path, int revision_code, const char* name) {
    std::string kept;
    int code = keep_original(path, revision_code, &kept);
    if (code == 0 && replace_with_work_file(work.c_str(), path) != 0) {
        code = err_code();
        plat::file_layer().remove(kept.c_str());
    }
    if (code == 0) return 0;
    err_warn_clear(name, code, path, nullptr);
    return 1;
}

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
