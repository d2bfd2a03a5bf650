// Cross-section files: create, open (type check, old-revision conversion),
// close.
//
// What must stay true: xsec_create makes only a file that is not there yet
// (another program may be writing one of that name), and a failed one
// leaves no file and no slot open; a failed xsec_open leaves nothing open.
#include "store/xsection/xsec_file.h"

#include "platform/sys/file_io.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/upgrade/revision_upgrade.h"
#include "store/well/well_file.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* xsec_type_name = "X-SECTION";
constexpr int entries_per_well = 100;

std::atomic<xsec_revision_upgrade_fn> revision_upgrade{convert_xsec_to_msd};

// A record-store file of another type is refused before anything touches
// it; a file without a magic passes here and fails in the open.
bool other_type(const char* path) {
    char type[r3_type_name_bytes] = {};
    return r3_check_magic(path, type) && std::strcmp(type, xsec_type_name) != 0;
}

bool old_revision(int code) { return code == R3_OLD_REVISION_0 || code == R3_OLD_REVISION_1; }

void close_handle(r3_handle handle) {
    if (handle > 0) R3CLOSE(&handle);
}

r3_handle open_file(const char* path, int mode) {
    r3_handle handle = 0;
    R3OPEN(path, &handle, mode);
    return handle;
}

// Converts the closed file and opens it again: the handle, or -1.
r3_handle reopen_converted(const char* path, int mode) {
    xsec_revision_upgrade_fn convert = revision_upgrade.load();
    if (!convert) {
        err_set("xsec_open()", ERR_INTERNAL, "No conversion of old file revisions is available", path);
        return -1;
    }
    if (convert(path) != 0) {
        err_trace("xsec_open()", "%s", path);
        return -1;
    }
    err_clear();
    r3_handle handle = open_file(path, mode);
    if (err_code() == 0) return handle;
    close_handle(handle);   // still old: the conversion did not take
    err_trace("xsec_open()", "%s", path);
    return -1;
}

} // namespace

void xsec_set_revision_upgrade(xsec_revision_upgrade_fn upgrade) { revision_upgrade.store(upgrade); }

namespace {

r3_handle create_section(const char* path, xsec_info* info, const plat::file_access* like) {
    if (!path) {
        err_set("xsec_create()", ERR_XSEC_NO_FILENAME, "NULL filename", nullptr);
        return -1;
    }
    if (!info || info->well_count > INT_MAX / entries_per_well) {
        err_set("xsec_create()", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    byte_order_detect();
    // Each step is judged by its own result, never by the stack, which may
    // hold a caller's earlier report.
    r3_handle handle = 0;
    const int entries = info->well_count * entries_per_well;
    if ((like ? r3_create_work_file(path, &handle, xsec_type_name, entries, *like)
              : r3_create_new(path, &handle, xsec_type_name, entries, nullptr)) != 0) {
        err_trace("xsec_create()", "ERROR: Creating Cross Section %s", path);
        return -1;
    }
    uint8_t* header = xsecinfo_buf(info);
    void* data = std::calloc(xsec_info_rec::data_size, 1);
    bool written = false;
    if (header && data)
        written = R3WRITE(handle, REC_XSEC_INFO, 1, 0, header, xsec_info_rec::header_size, data,
                          xsec_info_rec::data_size) == 0;
    else if (!data)
        err_set("xsec_create()", ERR_MEMORY, nullptr, nullptr); // a missing header has reported
    std::free(header);
    std::free(data);
    if (written) return handle;

    // A file without its info record is no cross section: remove it.
    err_trace("xsec_create()", "%s", path);
    close_handle(handle);
    plat::file_layer().remove(path);
    return -1;
}

} // namespace

r3_handle xsec_create(const char* path, xsec_info* info) { return create_section(path, info, nullptr); }

r3_handle xsec_create_work_file(const char* path, xsec_info* info, const plat::file_access& like) {
    return create_section(path, info, &like);
}

r3_handle xsec_open_rev(const char* path, int mode, int* revision_code) {
    if (revision_code) *revision_code = 0;
    byte_order_detect();
    if (!path) {
        err_set("xsec_open()", ERR_XSEC_NO_FILENAME, "NULL filename", nullptr);
        return -1;
    }
    if (other_type(path)) {
        err_set("xsec_open()", ERR_XSEC_NOT_XSEC, path, nullptr);
        return -1;
    }
    r3_handle handle = open_file(path, mode);
    int code = err_code();
    if (code == 0) return handle;
    if (old_revision(code) && handle > 0) {
        err_clear();
        if (revision_code) *revision_code = code;
        return handle;
    }
    close_handle(handle);
    err_trace("xsec_open()", "%s", "");
    return -1;
}

r3_handle xsec_open(const char* path, int mode) {
    int revision = 0;
    r3_handle handle = xsec_open_rev(path, mode, &revision);
    if (handle <= 0 || revision == 0) return handle;
    close_handle(handle);
    return reopen_converted(path, mode);
}

void xsec_close(r3_handle handle) { R3CLOSE(&handle); }
