#include "host/sample_copy.h"

#include "platform/sys/files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The reason of the stream call that just failed.
std::error_code last_error() {
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

// A file's bytes into a new file: made as the user makes files, not with
// the source's own permissions (which a file system copy would keep).
bool copy_contents(const fs::path& from, const fs::path& to, std::error_code& ec) {
    errno = 0;
    std::ifstream in(from, std::ios::binary);
    if (!in) return ec = last_error(), false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) return ec = last_error(), false;
    if (fs::file_size(from, ec) > 0 && !ec && !(out << in.rdbuf())) return ec = last_error(), false;
    out.close();
    if (!out) ec = last_error();
    return !ec;
}

// A new folder, made as the user makes folders.
bool make_folder(const fs::path& path, std::error_code& ec) {
    if (!fs::create_directory(path, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    return !ec;
}

// A link of the sample is copied as a link: what it points at is neither
// read nor written.
bool copy_link(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::copy_symlink(from, to, ec);
    return !ec;
}

// The sample's folders, files and links into `partial`, which exists; the
// entry that could not be copied in *failed. Each lands at its place under
// the sample as written, whatever a link on the way points at.
bool copy_tree(const fs::path& sample, const fs::path& partial, std::error_code& ec, std::string* failed) {
    for (fs::recursive_directory_iterator it(sample, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path to = partial / it->path().lexically_relative(sample);
        const fs::file_status status = it->symlink_status(ec);
        const bool copied = ec                              ? false
                            : fs::is_symlink(status)        ? copy_link(it->path(), to, ec)
                            : fs::is_directory(status)      ? make_folder(to, ec)
                            : fs::is_regular_file(status)   ? copy_contents(it->path(), to, ec)
                                                            : true;
        if (!copied) {
            *failed = it->path().string();
            return false;
        }
    }
    return !ec;
}

// A path as the file system resolves it: links followed as far as the path
// exists, dots gone, no trailing separator.
fs::path resolved(const fs::path& path, std::error_code& ec) {
    fs::path p = fs::weakly_canonical(path, ec).lexically_normal();
    return p.has_filename() || !p.has_parent_path() || p == p.root_path() ? p : p.parent_path();
}

// Whether `inner` is `outer` or lies inside it; both resolved.
bool lies_within(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    for (auto i = inner.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

// The folders above `path` that are not there yet, the deepest first.
std::vector<fs::path> missing_parents(const fs::path& path) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = path.parent_path(); !p.empty() && !fs::exists(p, ec) && !ec; p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    return missing;
}

// Removes the folders made for a copy that failed, as long as they are
// empty (another first run may have filled one meanwhile).
void remove_made(const std::vector<fs::path>& made) {
    std::error_code ignored;
    for (const fs::path& p : made)
        if (!fs::remove(p, ignored)) return;
}

} // namespace

bool copy_sample_work_area(const std::string& sample, const std::string& folder, bool* made, std::string* problem) {
    *made = false;
    std::error_code ec;
    // A copy inside the sample would copy itself, and its own copies, until
    // the paths grow too long; the sample itself, or a folder of it that is
    // there, would be imported into as if it were the user's copy.
    std::error_code resolve_ec;
    const fs::path sample_at = resolved(sample, resolve_ec);
    const fs::path folder_at = resolve_ec ? fs::path() : resolved(folder, resolve_ec);
    if (!resolve_ec && lies_within(folder_at, sample_at)) {
        *problem = "the copy of the sample work area " + folder +
                   (folder_at == sample_at ? " cannot be the sample work area " + sample + " itself"
                                           : " cannot be made inside the sample work area " + sample);
        return false;
    }
    if (fs::is_directory(folder, ec)) return true;
    if (!fs::is_directory(sample, ec)) {
        *problem = "the sample work area " + sample + " does not exist";
        return false;
    }
    const fs::path target(folder);
    const std::vector<fs::path> parents = missing_parents(target);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string partial = plat::temporary_beside(folder);
    std::string failed;
    const bool copied = !ec && make_folder(partial, ec) && copy_tree(sample, partial, ec, &failed);
    if (copied) fs::rename(partial, target, ec);
    if (copied && !ec) return *made = true;
    const std::string reason = (failed.empty() ? "" : failed + ": ") + ec.message();
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    // Another first run that made it meanwhile leaves it made all the same.
    if (fs::is_directory(folder, ignored)) return true;
    remove_made(parents);
    *problem = "the copy of the sample work area " + folder + " cannot be made: " + reason;
    return false;
}
