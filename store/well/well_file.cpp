// Well files: create, open (type check, upgrades, old-revision retry), close,
// and the info record.
//
// What must stay true: a failed well_create leaves no file on disk and no
// slot open; a failed WELL_OPEN leaves nothing open and reports the fault
// that actually stopped it.
#include "store/well/well_file.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/upgrade/revision_upgrade.h"
#include "store/well/well_cshot_upgrade.h"
#include "store/well/well_record_io.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* well_type_name = "WELLFILE";
constexpr int well_entry_count = 100;

std::atomic<well_cshot_upgrade_fn> cshot_upgrade{well_upgrade_cshots};
std::atomic<well_revision_upgrade_fn> revision_upgrade{convert_to_msd};

template <class Io, class Info> void info_fields(Io& io, Info& s) {
    using namespace info_rec;
    io(identifier, s.identifier);
    io(dict_name, s.dict_name);
    io(kb, s.kb);
    io(info_rec::units, s.units);
    io(latitude, s.latitude);
    io(longitude, s.longitude);
    io(header_value, s.header_value);
    io(value2, s.value2);
    io(value3, s.value3);
    io(value4, s.value4);
    io(name, s.name);
    io(top_depth, s.top_depth);
    io(bottom_depth, s.bottom_depth);
}

// A record-store file of another type is refused before anything touches
// it. A file without a magic passes here and fails in the open.
bool other_type(const char* path) {
    char type[r3_type_name_bytes] = {};
    if (!r3_check_magic(path, type)) return false;
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::strcmp(type, well_type_name) != 0;
}

// A failed check-shot upgrade has put back what it changed and kept the old
// tables, so the next open tries again, and this open goes on with the file
// as it is. An upgrade refused because another open writes the well stops
// the open with that report: it would go on without the sets. False then.
bool run_cshot_upgrade(const char* path) {
    well_cshot_upgrade_fn upgrade = cshot_upgrade.load();
    if (upgrade && upgrade(path, WELL_DATA_SET) != 0 && r3_refused_as_held()) {
        err_trace("WELL_OPEN", "%s", path);
        return false;
    }
    err_clear();
    return true;
}

bool old_revision(int code) { return code == ERR_OLD_REVISION_0 || code == ERR_OLD_REVISION_1; }

// The handle while the file is open: after a clean open, and also after the
// open of an old revision, which leaves its code on the stack; else 0.
r3_handle open_file(const char* path, int mode) {
    r3_handle handle = 0;
    R3OPEN(path, &handle, mode);
    return handle;
}

void close_handle(r3_handle handle) {
    if (handle != 0) R3CLOSE(&handle);
}

// An old revision's file, open under handle: closed, converted and opened
// again. The new handle, or 0 with the fault on the stack.
r3_handle reopen_converted(const char* path, int mode, r3_handle handle) {
    well_revision_upgrade_fn convert = revision_upgrade.load();
    if (!convert) {
        close_handle(handle);
        err_trace("WELL_OPEN", "%s", "No conversion of old file revisions is available");
        return 0;
    }
    err_clear();
    close_handle(handle);
    if (convert(path) != 0) {
        err_trace("WELL_OPEN", "%s", path);
        return 0;
    }
    err_clear();
    if (!run_cshot_upgrade(path)) return 0;
    handle = open_file(path, mode);
    if (err_code()) {
        close_handle(handle);   // still an old revision: the conversion did not take
        err_trace("WELL_OPEN", "%s", path);
        return 0;
    }
    return handle;
}

} // namespace

void well_set_cshot_upgrade(well_cshot_upgrade_fn upgrade) { cshot_upgrade.store(upgrade); }
void well_set_revision_upgrade(well_revision_upgrade_fn upgrade) { revision_upgrade.store(upgrade); }

std::vector<uint8_t> well_info_pack(well_info* info) {
    if (!info) {
        err_set("well_putinfo", ERR_ARGUMENT, nullptr, nullptr);
        return {};
    }
    return well_io::guarded("well_putinfo", std::vector<uint8_t>{}, [&] {
        std::vector<uint8_t> header(info_rec::header_size, 0);
        layout::writer w(header);
        info_fields(w, *info);
        return header;
    });
}

void well_info_unpack(std::span<const uint8_t> header, well_info* info) {
    layout::reader r(header);
    info_fields(r, *info);
}

r3_handle well_create(const char* path, well_info* info) {
    if (!path) {
        err_set("well_create", ERR_WELL_NO_FILENAME, "NULL filename", nullptr);
        return -1;
    }
    if (!info) {
        err_set("well_create", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    // Each step is judged by its own result, never by the stack, which may
    // hold a caller's earlier report.
    r3_handle handle = 0;
    if (R3CREATE(path, &handle, well_type_name, well_entry_count, nullptr) != 0) {
        err_trace("well_create", "%s", path);
        return -1;
    }
    bool written = false;
    std::vector<uint8_t> header = well_info_pack(info);
    if (!header.empty()) {
        std::vector<uint8_t> data = well_io::guarded("well_create", std::vector<uint8_t>{},
                                                     [] { return std::vector<uint8_t>(info_rec::data_size, 0); });
        written = !data.empty() && well_io::write(handle, REC_WELL_INFO, 1, WELL_DATA_SET, header, data,
                                                  "well_create", "Error writing well info record") == 0;
    }
    if (written) return handle;

    // No half-made well file: a file without its info record is closed and
    // removed, and the caller gets -1 with the fault.
    err_trace("well_create", "%s", path);
    close_handle(handle);
    plat::file_layer().remove(path);
    return -1;
}

r3_handle WELL_OPEN(const char* path, int mode) {
    if (!path) {
        err_set("WELL_OPEN", ERR_ARGUMENT, "NULL filename", nullptr);
        return -1;
    }
    if (other_type(path)) {
        err_set("WELL_OPEN", ERR_WELL_NOT_WELLFILE, path, nullptr);
        return -1;
    }
    if (!run_cshot_upgrade(path)) return -1;
    r3_handle handle = open_file(path, mode);
    int code = err_code();
    if (old_revision(code)) {
        handle = reopen_converted(path, mode, handle);
        if (!handle) return -1;
    } else if (code) {
        // A failed open leaves nothing open, so nothing is closed here and
        // the open's own report stays first on the stack.
        err_trace("WELL_OPEN", "%s", path);
        return -1;
    }
    return handle;
}

void well_close(r3_handle handle) { R3CLOSE(&handle); }

void WELL_GETINFO(r3_handle handle, well_info* info, int subkey) {
    if (!info) {
        err_set("WELL_GETINFO", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    unsigned char* header = nullptr;
    int length = 0;
    int rc = R3READ(handle, REC_WELL_INFO, 1, subkey, &header, &length, nullptr, nullptr);
    if (rc != 0 || err_code()) {
        std::free(header);
        err_trace("WELL_GETINFO", nullptr);
        return;
    }
    well_info read{};
    well_info_unpack(std::span<const uint8_t>(header, header ? static_cast<size_t>(length) : 0), &read);
    std::free(header);
    *info = read;
}

void well_putinfo(r3_handle handle, well_info* info, int subkey) {
    if (!info) {
        err_set("well_putinfo", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    std::vector<uint8_t> header = well_info_pack(info);
    if (header.empty()) {
        err_trace("well_putinfo", "%s", "Error initializing header buffer");
        return;
    }
    well_io::write(handle, REC_WELL_INFO, 1, subkey, header, {}, "well_putinfo", "Error writing well info record");
}
