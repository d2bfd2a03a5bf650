/*
 * Cleans, tests and splits paths held in plain character buffers, using '/' as the separator.
 * validate_path and validate_path2 share check_folder, which rewrites the caller's text, tests the
 * folder through path_access and reports a failure on the error stack; they differ only in how
 * they hand the result back. The other routines report nothing on the stack.
 */
#include "store/base/paths.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "store/base/strings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void slashes_in_place(char* path) {
    for (; *path; ++path)
        if (*path == '\\') *path = '/';
}

bool bare_drive(const std::string& p) {
    return p.size() == 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// The buffer needs limit + 1 bytes, as the terminator comes on top of the limit.
void copy_cut(char* out, const std::string& text, size_t limit) {
    if (!out) return;
    size_t n = std::min(text.size(), limit);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Steps shared by both folder checks: the trimmed, '/'-separated folder
// with a trailing '/' added, or an error on the stack under `name`.
bool check_folder(const char* name, char* folder, std::string& result) {
    if (!folder) {
        err_set(name, ERR_ARGUMENT, "Invalid input path", nullptr);
        return false;
    }
    str_trim_blanks(folder);
    slashes_in_place(folder);
    // This form is for the test and the report: "a/b/" becomes "a/b", while "wells" becomes
    // "wells/" and an empty text "/".
    std::string tested = folder;
    if (!tested.empty() && tested.back() == '/') tested.pop_back();
    if (tested.find('/') == std::string::npos) tested += '/';
    if (path_access(tested.c_str(), 0) != 0) {
        err_set(name, ERR_PATH, tested.c_str(), nullptr);
        return false;
    }
    result = folder;
    // "wells" becomes "wells/" and an empty text "/", but "C:" stays as it is.
    char last = result.empty() ? '\0' : result.back();
    if (last != '/' && last != '\\' && last != ':') result += '/';
    return true;
}

} // namespace

int path_add_slash(char* path) {
    if (!path) return 0;
    // Converted first, so that a trailing '\' counts as the separator and no second one is added.
    slashes_in_place(path);
    size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] == '/') return 0;
    path[n] = '/';
    path[n + 1] = '\0';
    return 1;
}

int path_strip_slash(char* path) {
    if (!path) return 0;
    slashes_in_place(path);
    size_t n = std::strlen(path);
    if (n == 0 || path[n - 1] != '/') return 0;
    path[n - 1] = '\0';
    return 1;
}

int path_access(const char* path, int mode) {
    std::string p = plat::to_slashes(path ? path : "");
    // The length test keeps a lone "/", the root folder, whole.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (bare_drive(p)) return 0;
    if (p.empty()) p = "/";
    return plat::access_path(p, mode);
}

int validate_path(char** result, char* folder) {
    std::string checked;
    if (!check_folder("validate_path", folder, checked)) return 1;
    char* copy = strdup(checked.c_str());
    if (!copy) {
        err_set("validate_path", ERR_MEMORY, nullptr, nullptr);
        return 1;
    }
    *result = copy;
    return 0;
}

int validate_path2(char* folder, char* buffer, int size) {
    std::string checked;
    if (!check_folder("validate_path2", folder, checked)) return 1;
    // The check on size keeps size - 1 from wrapping round to a huge limit. Without a buffer the
    // folder is still checked.
    if (buffer && size > 0) copy_cut(buffer, checked, static_cast<size_t>(size - 1));
    return 0;
}

void path_split(const char* path, char* drive, char* folder, char* name, char* extension) {
    std::string p = plat::to_slashes(path ? path : "");
    std::string d;
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        d = p.substr(0, 2);
        p.erase(0, 2);
    }
    // "C:\data\well.v2.dat" gives "C:", "/data/", "well.v2" and ".dat". The point is looked for in
    // the file part only, so one in a folder name is ignored; ".cfg" gives an empty name and the
    // extension ".cfg".
    size_t slash = p.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    if (dot != std::string::npos) file.erase(dot);
    copy_cut(drive, d, 2);
    copy_cut(folder, dir, path_max_chars);
    copy_cut(name, file, 255);
    copy_cut(extension, ext, 255);
}

void path_normalise(char* path) {
    if (!path) return;
    slashes_in_place(path);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (; *path; ++path) *path = static_cast<char>(std::tolower(static_cast<unsigned char>(*path)));
}
