// Work files, locks and kept originals of conversions, and the revision
// stamp.
#include "store/upgrade/upgrade_files.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/temp_names.h"
#include "store/records/byte_order.h"
#include "store/records/record_store.h"
#include "store/upgrade/revision_upgrade.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t copy_block = 65534;
constexpr int revision_offset = 24;
constexpr auto lock_wait = std::chrono::seconds(120);
constexpr auto lock_retry = std::chrono::milliseconds(10);
// How long a conversion waits for a writer of the file to close it, as a
// second writer would.
constexpr auto writer_wait = std::chrono::seconds(3);
constexpr const char* work_suffix = ".upgrade";
constexpr int max_kept_copies = 999;
constexpr uint64_t conversion_slack = 1 << 20;  // for the index and records growing as they move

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
// 2 another open holds the file for writing, -1 a fault (on the stack).
// Where the file may be written the lock holds its writer mark too, so that
// no writer holds the file the conversion replaces.
int try_take(const char* path, int* held) {
    plat::file_ops& fs = plat::file_layer();
    // Through an open for writing where the file may be written, since a
    // network file system locks only what such an open could change; a
    // file the user may not write is locked through an open for reading,
    // as a conversion writes to a work file and renames it, which needs the
    // folder's permission, never the file's.
    const bool writable = plat::access_path(path, plat::access_write) == 0;
    int fh = fs.open(path, writable ? plat::f_readwrite : plat::f_read);
    if (fh < 0) {
        err_set("upgrade_lock", ERR_OPEN, path, nullptr);
        return -1;
    }
    int r = writable ? plat::try_lock(fh, plat::lock_kind::exclusive, plat::lock_part::keeper_mark)
                     : plat::try_lock_through_read(fh);
    // A file system that keeps no such locks converts unguarded, as it
    // would with none at all, rather than refusing every old file.
    if (r == plat::lock_refused) {
        r3_note_no_locks("upgrade_lock", path);
        r = plat::lock_taken;
    }
    // A converter that held the lock before us has renamed its work file
    // over the path: the lock on the file it replaced guards nothing.
    if (r == plat::lock_taken && plat::handle_is_path(fh, path)) {
        const int w = writable ? plat::try_lock(fh, plat::lock_kind::exclusive, plat::lock_part::writer_mark)
                               : plat::lock_taken;
        if (w == plat::lock_busy) {
            fs.close(fh);
            return 2;
        }
        *held = fh;
        return 0;
    }
    fs.close(fh);
    if (r == plat::lock_failed) {
        err_set("upgrade_lock", ERR_INTERNAL, path, "The file cannot be locked");
        return -1;
    }
    return 1;
}

std::string revision_suffix(int revision_code) {
    return revision_code == ERR_OLD_REVISION_0 ? ".rev0" : ".rev1";
}

// The k-th name a kept original of base ("<path>.rev0") may take.
std::string kept_name(const std::string& base, int k) {
    return k == 1 ? base : base + "." + std::to_string(k);
}

// Which kept copy a name's ending after "<file>.rev0" marks: "" the first,
// ".<k>" the k-th; 0 for anything else.
int kept_number(std::string_view rest) {
    if (rest.empty()) return 1;
    if (rest.size() < 2 || rest.size() > 4 || rest[0] != '.') return 0;
    int k = 0;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return 0;
        k = k * 10 + (c - '0');
    }
    return k <= max_kept_copies ? k : 0;
}

// Whether two files hold the same bytes.
bool same_bytes(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto size_a = std::filesystem::file_size(plat::resolve_path(a), ec1);
    const auto size_b = std::filesystem::file_size(plat::resolve_path(b), ec2);
    if (ec1 || ec2 || size_a != size_b) return false;
    std::string bytes_a, bytes_b;
    return plat::read_file(a, bytes_a) && plat::read_file(b, bytes_b) && bytes_a == bytes_b;
}

const char* const cannot_convert_text =
    "The file is of an old revision and must be converted in a writable folder with room.";

// Whether the file's folder takes the files of a conversion: a work copy
// that may grow as records move, and the kept original. Looked at before
// anything is written, so a folder that cannot take them is told apart
// from other faults and the file is left as it is.
bool room_to_convert(const char* path) {
    std::string folder = std::filesystem::path(plat::resolve_path(path)).parent_path().string();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const auto size = std::filesystem::file_size(plat::resolve_path(path), ec);
    return !ec && plat::folder_has_room(folder, 3 * uint64_t{size} + conversion_slack);
}

// A new work file name beside file, under its name.
std::string work_name_beside(const std::string& file) { return numbered_name(file + work_suffix + "-"); }

// Removes the conversions' work files of file in its folder.
void remove_work_files_of(const std::string& file) {
    std::filesystem::path original(plat::resolve_path(file));
    const std::string file_name = original.filename().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(original.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (is_work_name(it->path().filename().string(), file_name)) plat::file_layer().remove(it->path().c_str());
}

} // namespace

upgrade_lock::~upgrade_lock() {
    if (fh_ >= 0) plat::file_layer().close(fh_);
}

int upgrade_lock::take(const char* path) {
    const auto until = std::chrono::steady_clock::now() + lock_wait;
    std::chrono::steady_clock::time_point written_since{};
    for (;;) {
        int r = try_take(path, &fh_);
        if (r == 0) {
            path_ = path;
            // A conversion killed between its mark and its rename left the
            // mark: taken out, the file is byte for byte the original again.
            held_report caller;
            mark_replaced(false);
            caller.restore();
            return 0;
        }
        if (r < 0) return err_code();
        const auto now = std::chrono::steady_clock::now();
        if (r == 2 && written_since == std::chrono::steady_clock::time_point{}) written_since = now;
        if (r != 2) written_since = {};
        if (r == 2 && now >= written_since + writer_wait) {
            err_set("upgrade_lock", ERR_OPEN, (std::string(path) + r3_busy_text).c_str(), nullptr);
            return ERR_OPEN;
        }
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
    if (code <= 0) return code;
    remove_stale_work_files(path);
    if (!room_to_convert(path)) {
        warn_cannot_convert(name, ERR_WRITE, path);
        return -1;
    }
    return code;
}

std::string upgrade_work_name(const char* path) { return work_name_beside(plat::link_target(path)); }

bool is_work_name(std::string_view name, std::string_view file_name) {
    return is_numbered_name(name, std::string(file_name) + work_suffix + "-");
}

void remove_stale_work_files(const char* path) {
    // The copies that keep originals beside the path, and the converted
    // files beside the file its links name.
    remove_work_files_of(path);
    const std::string target = plat::link_target(path);
    if (target != plat::resolve_path(path)) remove_work_files_of(target);
}

int copy_whole_file(const char* from, const char* to) {
    plat::file_ops& fs = plat::file_layer();
    open_file in, out;
    in.fh = fs.open(from, plat::f_read);
    if (in.fh < 0) {
        err_set("copy_whole_file", ERR_OPEN, from, nullptr);
        return ERR_OPEN;
    }
    // Open to nobody the original is not open to before it holds a byte,
    // and to its owner (who made it) for the steps that write it by name.
    plat::file_access access;
    const bool known = plat::access_of(in.fh, access);
    access.mode |= 0600;
    out.fh = plat::open_work_file(to, plat::f_write | plat::f_truncate | plat::f_private, known ? &access : nullptr);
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

int keep_original(const char* path, int revision_code, std::string* kept, bool* made) {
    const std::string base = std::string(path) + revision_suffix(revision_code);
    *made = false;
    for (int k = 1; k <= max_kept_copies; ++k) {
        *kept = kept_name(base, k);
        if (plat::path_exists(*kept)) {
            // A conversion cut short after keeping its copy left this one:
            // it is the original still, and serves again.
            if (same_bytes(*kept, path)) return 0;
            continue;
        }
        // A copy through a work file of its own, published only where no
        // file of that name has appeared meanwhile.
        std::string work = work_name_beside(path);
        if (int code = copy_whole_file(path, work.c_str())) return code;
        int r = plat::rename_noreplace(work.c_str(), kept->c_str());
        if (r == 0) {
            *made = true;
            return 0;
        }
        discard_work_file(work.c_str());
        if (r < 0) {
            err_set("keep_original", ERR_CREATE, kept->c_str(), nullptr);
            return ERR_CREATE;
        }
    }
    err_set("keep_original", ERR_CREATE, base.c_str(), "Too many kept copies of the file");
    return ERR_CREATE;
}

std::vector<std::string> kept_originals(const char* path) {
    // One look through the folder, the names compared as keep_original
    // makes them; the copies named as the caller spells the path.
    const std::filesystem::path original(plat::resolve_path(path));
    const std::filesystem::path folder = original.has_parent_path() ? original.parent_path() : ".";
    const std::string file_name = original.filename().string();
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (int code : {ERR_OLD_REVISION_0, ERR_OLD_REVISION_1}) {
            const std::string base = file_name + revision_suffix(code);
            if (!name.starts_with(base)) continue;
            const int k = kept_number(std::string_view(name).substr(base.size()));
            if (k >= 1 && name == kept_name(base, k))
                found.push_back(std::string(path) + name.substr(file_name.size()));
        }
    }
    return found;
}

std::string next_kept_name(const char* path, int revision_code) {
    const std::string base = std::string(path) + revision_suffix(revision_code);
    for (int k = 1; k <= max_kept_copies; ++k)
        if (!plat::path_exists(kept_name(base, k))) return kept_name(base, k);
    return {};
}

int warn_cannot_convert(const char* name, int code, const char* path) {
    // The box says why in words of its own, whatever the message file holds
    // for the code; the log keeps the code.
    err_log_clear(name, code, path, cannot_convert_text);
    const std::string text = std::string(path) + "\n\n" + cannot_convert_text;
    plat::message_box(0, text.c_str(), "Old File Revision", plat::mb_ok | plat::mb_iconwarning | plat::mb_taskmodal);
    return 1;
}

int replace_with_work_file(const char* work, const char* path) {
    // A rebuilt file was made with the original's permission bits and group
    // before its first byte; it takes them again as they stand now, should
    // the original's have changed while it was rebuilt. The file its links
    // name is the one replaced.
    plat::file_access access;
    if (plat::access_of(std::string_view(path), access)) plat::give_access(std::string_view(work), access);
    if (plat::publish_file(work, plat::link_target(path))) return 0;
    err_set("replace_with_work_file", ERR_WRITE, path, nullptr);
    return ERR_WRITE;
}

void discard_work_file(const char* work) { plat::file_layer().remove(work); }

int upgrade_lock::mark_replaced(bool replaced) {
    // Where the lock was taken through an open for reading nothing can be
    // written: kept readers find the new file as they look at the path.
    if (fh_ < 0 || plat::access_path(path_, plat::access_write) != 0) return 0;
    return r3_mark_replaced(fh_, path_.c_str(), replaced ? 1 : 0);
}

int publish(const std::string& work, const char* path, int revision_code, const char* name, upgrade_lock* lock) {
    std::string kept;
    bool made = false;
    int code = keep_original(path, revision_code, &kept, &made);
    // The original is marked replaced before the rename, so that readers
    // kept open on it go on to the converted file.
    if (code == 0 && lock && lock->mark_replaced(true) != 0) code = err_code();
    if (code == 0 && replace_with_work_file(work.c_str(), path) != 0) {
        code = err_code();
        if (lock) lock->mark_replaced(false);
        if (made) plat::file_layer().remove(kept.c_str());
    }
    if (code == 0) return 0;
    return warn_cannot_convert(name, code, path);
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
