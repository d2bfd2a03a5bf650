// The IPC folder and packet files: payloads too large for a shared area.
//
// A packet file is a 4-byte length followed by the payload. Its name is its
// number in hexadecimal with the extension "ipc"; writers name it in lower
// case without leading zeros, readers in upper case with eight digits, and
// names are matched without regard to case, so both reach one file (numbers
// come from the clock and have eight digits). A reader opens only a plain
// file of that name in the IPC folder, and believes its length field only as
// far as the file goes.
#include "import/ipc/ipc_area.h"
#include "import/ipc/ipc_link.h"
#include "import/ipc/ipc_internal.h"

#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr long io_piece = 65534;      // the largest piece one read or write moves
constexpr int packet_name_tries = 64; // writers racing for one number

bool is_null(const char* value) {
    return std::strcmp(value, "NULL") == 0;
}

void copy_path(char* out, const std::string& text) {
    std::snprintf(out, ipc_path_size, "%s", text.c_str());
}

bool write_all(int fh, const void* data, long size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (long done = 0; done < size;) {
        long n = plat::file_layer().write(fh, p + done,
                                          static_cast<size_t>(std::min(io_piece, size - done)));
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool read_all(int fh, void* data, long size) {
    auto* p = static_cast<uint8_t*>(data);
    for (long done = 0; done < size;) {
        long n = plat::file_layer().read(fh, p + done,
                                         static_cast<size_t>(std::min(io_piece, size - done)));
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// A plain file (not a link, not a folder), found without regard to case.
bool plain_file(const char* path) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(plat::resolve_path(path), ec);
    return !ec && status.type() == std::filesystem::file_type::regular;
}

bool ends_with_nocase(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

// The IPC folder with an error box for the packet routines: 1 or -4.
int packet_folder(char* folder) {
    int rc = ipc_get_path(folder);
    if (rc != ipc_ok) {
        ipc_error_box(rc);
        return ipc_no_folder_or_hub;
    }
    ipc_norm_folder(folder);
    return ipc_ok;
}

} // namespace

void ipc_norm_folder(char* folder) {
    if (!folder) return;
    for (char* p = folder; *p; ++p)
        if (*p == '\\') *p = '/';
    size_t n = std::strlen(folder);
    if (n > 0 && n + 1 < static_cast<size_t>(ipc_path_size) && folder[n - 1] != '/') {
        folder[n] = '/';
        folder[n + 1] = '\0';
    }
}

void ipc_quote(char* text) {
    if (!text) return;
    std::string quoted = "\"" + std::string(text) + "\"";
    copy_path(text, quoted);
}

int ipc_get_path(char* folder) {
    char value[ipc_path_size] = "NULL";
    ipc_read_setting("GENERAL", "IPCPATH", "NULL", value, ipc_path_size);
    if (!is_null(value)) {
        char checked[ipc_path_size];
        validate_path2(value, checked, ipc_path_size);
        if (err_code()) {
            err_clear();
            std::strcpy(value, "NULL");
        }
    }
    if (is_null(value)) {
        ipc_read_setting("K47", "TEMPORARY_PATH", "NULL", value, ipc_path_size);
        if (is_null(value))
            ipc_read_setting("STRUCT", "TEMPORARY_PATH", "NULL", value, ipc_path_size);
        if (is_null(value)) return ipc_no_path;
        ipc_write_setting("GENERAL", "IPCPATH", value);
    }
    ipc_norm_folder(value);
    copy_path(folder, value);
    return ipc_ok;
}

char* ipc_hex8(uint32_t number, char* text) {
    std::snprintf(text, 9, "%08X", number);
    return text;
}

uint32_t ipc_parse_hex8(const char* name) {
    if (!name) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        int c = std::tolower(static_cast<unsigned char>(name[i]));
        if (c >= '0' && c <= '9')
            value = value << 4 | static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value << 4 | static_cast<uint32_t>(c - 'a' + 10);
        else
            return 0; // also the end of a name shorter than eight
    }
    return value;
}

uint32_t ipc_unique_file(const char* folder, const char* extension, char* name) {
    std::string dir = plat::to_slashes(folder ? folder : "");
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::string ext = extension ? extension : "";
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    ext = ext.substr(0, 19);
    auto number = static_cast<uint32_t>(plat::clock_seconds());
    for (;;) {
        char text[ipc_path_size];
        std::snprintf(text, sizeof text, "%s/%x.%s", dir.c_str(), number, ext.c_str());
        if (!plat::path_exists(text)) {
            copy_path(name, text);
            return number;
        }
        ++number;
    }
}

int64_t ipc_new_packet_name(char* name) {
    char folder[ipc_path_size];
    if (packet_folder(folder) != ipc_ok) return ipc_no_folder_or_hub;
    return ipc_unique_file(folder, "ipc", name);
}

int ipc_packet_path(char* name, uint32_t number) {
    char folder[ipc_path_size];
    if (packet_folder(folder) != ipc_ok) return ipc_no_folder_or_hub;
    char hex[9];
    copy_path(name, std::string(folder) + ipc_hex8(number, hex) + ".ipc");
    return ipc_ok;
}

int64_t ipc_write_packet(const void* payload, int length) {
    if (length < 0 || (length > 0 && !payload)) return ipc_packet_write_failed;
    char name[ipc_path_size];
    int64_t number = -1;
    int fh = -1;
    // The name is free when chosen; another writer may take it first.
    for (int attempt = 0; attempt < packet_name_tries && fh < 0; ++attempt) {
        number = ipc_new_packet_name(name);
        if (number < 0) return number;
        fh = plat::file_layer().open(name, plat::f_write | plat::f_create | plat::f_exclusive);
        if (fh < 0 && !plat::path_exists(name)) return ipc_packet_open_failed;
    }
    if (fh < 0) return ipc_packet_open_failed;
    uint8_t head[ipc_packet::header_size] = {};
    int32_t n = length;
    layout::writer{head}(ipc_packet::length, n);
    bool ok = write_all(fh, head, sizeof head) && write_all(fh, payload, length);
    plat::file_layer().close(fh);
    return ok ? number : int64_t{ipc_packet_write_failed};
}

int ipc_read_packet_file(const char* path, char** payload, int* length) {
    *payload = nullptr;
    *length = 0;
    int fh = plat::file_layer().open(path, plat::f_read);
    if (fh < 0) return ipc_packet_open_failed;
    int64_t size = plat::file_layer().seek(fh, 0, plat::seek_end);
    uint8_t head[ipc_packet::header_size];
    int32_t n = 0;
    bool ok = size >= ipc_packet::header_size &&
              plat::file_layer().seek(fh, 0, plat::seek_set) == 0 &&
              read_all(fh, head, sizeof head);
    if (ok) layout::reader{head}(ipc_packet::length, n);
    // The length field is another process's word: the file must hold it all.
    if (!ok || n < 0 || n > size - ipc_packet::header_size) {
        plat::file_layer().close(fh);
        return ipc_packet_read_failed;
    }
    char* buffer = nullptr;
    if (n > 0) {
        buffer = static_cast<char*>(std::calloc(static_cast<size_t>(n), 1));
        if (!buffer) {
            plat::file_layer().close(fh);
            return ipc_no_memory;
        }
        if (!read_all(fh, buffer, n)) {
            plat::file_layer().close(fh);
            std::free(buffer);
            return ipc_packet_read_failed;
        }
    }
    plat::file_layer().close(fh);
    *payload = buffer;
    *length = n;
    return ipc_ok;
}

int ipc_read_packet(char** payload, int* length, uint32_t number) {
    if (!payload || !length) return ipc_packet_read_failed;
    *payload = nullptr;
    *length = 0;
    char path[ipc_path_size];
    if (int rc = ipc_packet_path(path, number); rc != ipc_ok) return rc;
    if (!plain_file(path)) return ipc_packet_open_failed;
    int rc = ipc_read_packet_file(path, payload, length);
    if (rc == ipc_ok) plat::file_layer().remove(path);
    return rc;
}

int ipc_purge_packets() {
    char folder[ipc_path_size];
    if (ipc_get_path(folder) != ipc_ok) return ipc_no_folder_or_hub;
    std::error_code ec;
    int found = 0;
    std::filesystem::directory_iterator it(plat::resolve_path(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !ends_with_nocase(name, ".ipc")) continue;
        ++found;
        plat::file_layer().remove((std::string(folder) + name).c_str());
    }
    return found ? ipc_ok : 0;
}
