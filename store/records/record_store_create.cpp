// Creating record files: a new one, or one made anew over a file, held for
// writing before anything in it is cut, and written so that a create cut
// off at any step leaves a file that opens.
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/records/record_store.h"
#include "store/records/record_store_internal.h"
#include "store/records/record_store_layout.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace r3_detail {

// The header block holds the path in 1024 bytes; a longer one is refused.
int check_path(const char* name, const char* path) {
    if (!path) return fail(name, ERR_ARGUMENT);
    if (std::strlen(path) >= r3_path_bytes) return fail(name, ERR_PATH, path);
    return 0;
}

} // namespace r3_detail

using namespace r3_detail;

namespace {

// Writes count zero bytes at offset at, in bounded pieces.
bool write_zeros(int fh, int64_t at, int64_t count) {
    static const unsigned char zeros[bigio_piece] = {};
    while (count > 0) {
        long piece = static_cast<long>(std::min<int64_t>(count, sizeof zeros));
        if (bigwrite_at(fh, at, zeros, piece) != piece) return false;
        at += piece;
        count -= piece;
    }
    return true;
}

// The entry count of a new file: at least 16, a multiple of 4.
int64_t created_count(int count) {
    int64_t n = std::max(count, 16);
    return (n + 3) / 4 * 4;
}

// A create over a record file opens a change of it, so that a reader kept
// open reads the new file anew rather than taking it for the one it read:
// the count it had goes on, odd until the open that follows the create
// ends the change. 0 (and nothing written) for a file that is not a record
// file, or is new; else the change's count, or -1 when it cannot be written.
int64_t open_remaking_change(int fh) {
    unsigned char raw[r3_header_bytes];
    if (bigread_at(fh, 0, raw, sizeof raw) != static_cast<long>(sizeof raw)) return 0;
    r3_header_block h{};
    if (!decode_header(raw, "", h) || h.index_offset < 128 || h.entry_count < 1) return 0;
    int64_t at = -1;
    uint32_t count = 0;
    if (!locate_count(fh, h, at) || at < 0 || !read_count_at(fh, at, count)) return 0;
    count = opening_count(count);
    unsigned char field[8];
    count_to_reserved(field, count, false);
    if (bigwrite_at(fh, at, field, sizeof field) != static_cast<long>(sizeof field)) return -1;
    return count;
}

// Writes the header and the empty index of a new file over what fh holds
// and cuts it after them; fh holds the file for writing. change, when not
// 0, is the count of the change a create over a record file opened.
int write_new_file(int fh, const char* path, const char* type_name, int64_t count, const void* description,
                   uint32_t change) {
    r3_header_block h{};
    std::memcpy(h.magic, r3_magic, sizeof h.magic);
    for (int i = 0; type_name && type_name[i] && i < r3_type_name_bytes - 1; ++i)
        h.type_name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(type_name[i])));
    h.revision = r3_revision;
    h.entry_count = static_cast<int32_t>(count);
    h.entry_size = r3_entry_bytes;
    h.index_offset = r3_header_bytes;
    if (description) std::memcpy(h.description, description, sizeof h.description);
    // The header and the first entry in one write, so that the count is
    // never found other than odd while the file is remade. The header names
    // one entry until the rest of the index is zeros, so that a create cut
    // off at any step leaves a record file that opens: empty, with one entry
    // or all of them (bytes past the last record are nobody's).
    unsigned char raw[r3_header_bytes + r3_entry_bytes] = {};
    h.entry_count = 1;
    layout_encode(r3_header_layout, h, raw);
    if (change != 0) count_to_reserved(raw + r3_header_bytes + r3_at_entry_reserved, change, false);
    const int64_t end = r3_header_bytes + count * r3_entry_bytes;
    const long first = static_cast<long>(sizeof raw);
    h.entry_count = static_cast<int32_t>(count);
    bool ok = bigwrite_at(fh, 0, raw, first) == first && plat::file_layer().truncate(fh, first) == 0 &&
              write_zeros(fh, first, end - first);
    if (ok) {
        layout_encode(r3_header_layout, h, raw);
        ok = bigwrite_at(fh, 0, raw, r3_header_bytes) == r3_header_bytes;
    }
    if (ok) return 0;
    return fail_io("R3CREATE", ERR_WRITE, errno, path);
}

// Makes the file (only where there is none when exclusive), holds it for
// writing before anything in it is cut, writes it and opens it into out.
// A file this open made or cut and could not finish is removed.
int create_file(const char* path, bool exclusive, const char* type_name, int64_t count, const void* description,
                const plat::file_access* like, open_file& out) {
    open_file f;
    f.mode = R3_MODE_READWRITE;
    refused_as_held = false;
    f.fh = plat::open_work_file(path, plat::f_readwrite | (exclusive ? plat::f_exclusive : 0), like);
    if (f.fh < 0) return fail_io("R3CREATE", ERR_CREATE, errno, path);
    if (int rc = hold_for_writing(f, path)) {
        // The file this create made and could not hold is gone with it; one
        // another open holds is that open's.
        if (exclusive && !refused_as_held) plat::file_layer().remove(path);
        return rc;
    }
    const int64_t change = exclusive ? 0 : open_remaking_change(f.fh);
    const int rc = change < 0 ? fail_io("R3CREATE", ERR_WRITE, errno, path)
                              : write_new_file(f.fh, path, type_name, count, description, static_cast<uint32_t>(change));
    if (rc != 0) {
        plat::file_layer().remove(path);
        plat::file_layer().close(f.fh);
        return rc;
    }
    const int fh = std::exchange(f.fh, -1);
    const int opened = open_r3(path, R3_MODE_READWRITE, out, false, nullptr, fh);
    if (opened != 0) {
        plat::file_layer().remove(path);
        err_trace("R3CREATE", "Trying to open file after its creation.");
    }
    return opened;
}

int create(const char* path, bool exclusive, r3_handle* handle, const char* type_name, int entry_count,
           const void* description, const plat::file_access* like = nullptr) {
    byte_order_detect();
    if (!handle) return fail("R3CREATE", ERR_ARGUMENT);
    *handle = 0;
    if (int rc = check_path("R3CREATE", path)) return rc;
    int number = find_slot();
    if (!number) {
        err_trace("R3CREATE", nullptr);
        return R3_ERR_NO_SLOT;
    }
    int64_t count = created_count(entry_count);
    int rc = 0;
    if (entry_count < 1 || r3_header_bytes + count * r3_entry_bytes > INT32_MAX) {
        rc = fail("R3CREATE", R3_ERR_COUNT);
    } else {
        slot& s = slot_at(number);
        std::lock_guard<std::mutex> guard(s.lock);
        rc = create_file(path, exclusive, type_name, count, description, like, s.file);
        if (rc == 0) s.open = true;
    }
    if (rc != 0) {
        release_slot(number);
        return rc;
    }
    *handle = number;
    return 0;
}

} // namespace

int R3CREATE(const char* path, r3_handle* handle, const char* type_name, int entry_count,
             const void* description) {
    return create(path, false, handle, type_name, entry_count, description);
}

int r3_create_new(const char* path, r3_handle* handle, const char* type_name, int entry_count,
                  const void* description) {
    return create(path, true, handle, type_name, entry_count, description);
}

int r3_create_work_file(const char* path, r3_handle* handle, const char* type_name, int entry_count,
                        const plat::file_access& like) {
    return create(path, true, handle, type_name, entry_count, nullptr, &like);
}
