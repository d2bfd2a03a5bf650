// wacopyfile: one file copied whole. The copy is written beside the target
// and put in place by a rename, so a failed copy never leaves a half-written
// target (nor spoils a file it was to replace).
#include "workarea/importing/wa_import.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* copy_name = "wacopyfile";
constexpr size_t piece = 65534;

void report(int code, const char* format, const char* path) {
    char text[1200];
    std::snprintf(text, sizeof text, format, path);
    err_set(copy_name, code, text, nullptr);
}

// Takes a shared lock on the file open under fh, waiting a few seconds for
// a writer that holds it; false when the writer held it all that time.
bool wait_for_writers(int fh) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (plat::try_lock(fh, plat::lock_kind::shared) == plat::lock_busy) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The whole file, or false with the fault reported.
bool read_whole(const char* source, std::vector<char>* bytes) {
    plat::file_ops& io = plat::file_layer();
    int fh = io.open(source, plat::f_read);
    if (fh < 0) {
        report(ERR_OPEN, "Input File Name = %s", source);
        return false;
    }
    // Writes of others are denied while it is read; a file being written
    // is waited for as a second writer waits.
    if (!wait_for_writers(fh)) {
        io.close(fh);
        report(ERR_OPEN, (std::string("Input File Name = %s") + r3_busy_text).c_str(), source);
        return false;
    }
    int64_t size = io.seek(fh, 0, plat::seek_end);
    if (size < 0 || io.seek(fh, 0, plat::seek_set) != 0) {
        io.close(fh);
        report(ERR_READ, "Input File Name = %s", source);
        return false;
    }
    try {
        bytes->resize(size_t(size));
    } catch (const std::bad_alloc&) {
        io.close(fh);
        char text[64];
        std::snprintf(text, sizeof text, "Memory Space Requested = %lld", static_cast<long long>(size));
        err_set(copy_name, ERR_MEMORY, "Error in allocating space for copy buffer", text);
        return false;
    }
    for (size_t done = 0; done < bytes->size();) {
        long n = io.read(fh, bytes->data() + done, std::min(piece, bytes->size() - done));
        if (n <= 0) {
            io.close(fh);
            report(ERR_READ, "Input File Name = %s", source);
            return false;
        }
        done += size_t(n);
    }
    io.close(fh);
    return true;
}

bool write_whole(const std::string& path, const std::vector<char>& bytes) {
    plat::file_ops& io = plat::file_layer();
    int fh = io.open(path.c_str(), plat::f_write | plat::f_create | plat::f_truncate);
    if (fh < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        long n = io.write(fh, bytes.data() + done, std::min(piece, bytes.size() - done));
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ok && io.sync(fh) == 0;
    return io.close(fh) == 0 && ok;
}

} // namespace

void wacopyfile(int refuse_overwrite, const char* source, const char* target) {
    if (!source || !plat::path_exists(source)) {
        report(ERR_PATH, "Input File Name = %s", source ? source : "");
        return;
    }
    if (plat::access_path(source, 4) != 0) {
        report(1000510, "Input File Name = %s", source);
        return;
    }
    if (!target || (refuse_overwrite && plat::path_exists(target))) {
        report(1000511, "Input File Name = %s", source);
        return;
    }
    std::vector<char> bytes;
    if (!read_whole(source, &bytes)) return;
    std::string temp = std::string(target) + ".cpy";
    if (!write_whole(temp, bytes)) {
        plat::file_layer().remove(temp.c_str());
        report(ERR_WRITE, "Output File Name = %s", target);
        return;
    }
    if (plat::file_layer().rename(temp.c_str(), target) != 0) {
        plat::file_layer().remove(temp.c_str());
        report(ERR_OPEN, "Output File Name = %s", target);
    }
}
