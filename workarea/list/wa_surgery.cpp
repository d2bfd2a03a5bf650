#include "workarea/list/wa_surgery.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/ui/message_box.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"

#include <new>

namespace {

constexpr int exists_checks = 9;
constexpr int rename_tries = 7;
constexpr unsigned task_box = plat::mb_taskmodal;

std::string folder_path(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name;
}

// A copy that a writer killed half way through left: nobody holds its lock
// and it is no whole list. Called while this writer holds the list, when no
// live writer is at the copy; it goes without asking. A whole list is kept
// for the question below: it may be one a user was told to rename.
void remove_cut_copy(const std::string& temp) {
    plat::file_ops& io = plat::file_layer();
    int fh = io.open(temp.c_str(), plat::f_readwrite);
    if (fh < 0) return;
    std::string bytes;
    wa_list_image image;
    if (plat::try_lock(fh, plat::lock_kind::exclusive) == 0 && wa_read_rest(fh, &bytes) &&
        wa_decode_list(bytes, &image) != wa_fault::none)
        io.remove(temp.c_str());
    io.close(fh);
}

// Waits for a temporary copy left by someone else to go away: false when the
// user gives up.
bool settle_existing_copy(const std::string& temp, const char* name) {
    for (int check = 0; check < exists_checks; ++check)
        if (!plat::path_exists(temp)) return true;
    std::string ask = std::string("Temporary list file ") + name +
                      " exists. May be in use.\n     (Retry) - wait\n     (Ignore) - overwrite";
    while (plat::path_exists(temp)) {
        int answer = plat::message_box(0, ask.c_str(), "Creation Error",
                                       plat::mb_abortretryignore | task_box);
        if (answer == plat::id_ignore) return true;
        if (answer != plat::id_retry) {
            std::string told = std::string("Temporary list file ") + name +
                               " must be removed OR\nrenamed the workarea list(workarea.lst).";
            plat::message_box(0, told.c_str(), "File Creation Failed", plat::mb_ok | task_box);
            return false;
        }
    }
    return true;
}

// Renames the copy over the list: false when the user cancels (or, without
// asking, when every try failed).
bool rename_over(const std::string& temp, const std::string& list, const char* name, bool ask) {
    for (int attempt = 0; attempt < rename_tries; ++attempt)
        if (plat::file_layer().rename(temp.c_str(), list.c_str()) == 0) return true;
    if (!ask) return false;
    for (;;) {
        int answer = plat::message_box(0, "Could not rename temporary file to workarea.lst",
                                       "Renaming Error", plat::mb_retrycancel | task_box);
        if (answer != plat::id_retry) break;
        if (plat::file_layer().rename(temp.c_str(), list.c_str()) == 0) return true;
    }
    std::string told = std::string("Please rename temporary file ") + name + " to workarea.lst";
    plat::message_box(0, told.c_str(), "Renaming Error", plat::mb_ok | task_box);
    return false;
}

// Creates the copy, locks it and writes the whole list into it. A copy that
// is to replace a list takes the list's permission bits and group before
// it holds a byte, so a list the work area's group shares stays theirs.
int write_copy(const std::string& temp, const std::string& bytes, const plat::file_access* list_access) {
    plat::file_ops& io = plat::file_layer();
    int fh = plat::open_work_file(temp.c_str(), plat::f_readwrite | plat::f_truncate, list_access);
    if (fh < 0) {
        err_set("wa_publish()", ERR_CREATE, temp.c_str(), nullptr);
        return -1;
    }
    long size = static_cast<long>(bytes.size());
    if (plat::try_lock(fh, plat::lock_kind::exclusive) != 0 ||
        bigwrite(fh, bytes.data(), size) != size || io.sync(fh) != 0) {
        io.close(fh);
        io.remove(temp.c_str());
        err_set("wa_publish()", ERR_WRITE, temp.c_str(), nullptr);
        return -1;
    }
    return fh;
}

} // namespace

int wa_open_exclusive(const std::string& path, bool* missing) {
    if (missing) *missing = false;
    plat::file_ops& io = plat::file_layer();
    for (int attempt = 0; attempt < wa_open_tries; ++attempt) {
        int fh = io.open(path.c_str(), plat::f_readwrite);
        if (fh < 0) {
            if (!plat::path_exists(path)) {
                if (missing) *missing = true;
                return -1;
            }
            continue;
        }
        // A list replaced between our open and our lock is a list nobody
        // reads any more: try again on the new one.
        if (plat::try_lock(fh, plat::lock_kind::exclusive) == 0 &&
            plat::handle_is_path(fh, path.c_str()))
            return fh;
        io.close(fh);
    }
    return -1;
}

wa_publish_result wa_publish(const char* folder, const wa_temp_policy& policy,
                             const wa_list_image& image, int* new_fh) {
    if (new_fh) *new_fh = -1;
    const std::string list = folder_path(folder, wa_list_name);
    const std::string temp = folder_path(folder, policy.temp_name);
    std::string bytes;
    if (!wa_encode_list(image, &bytes)) {
        err_set("wa_publish()", ERR_ARGUMENT, "An entry is too long for the work area list.",
                nullptr);
        return wa_publish_result::failed;
    }
    if (policy.ask_when_exists) remove_cut_copy(temp);
    if (policy.ask_when_exists && !settle_existing_copy(temp, policy.temp_name))
        return wa_publish_result::aborted;
    plat::file_access list_access;
    int fh = write_copy(temp, bytes, plat::access_of(list, list_access) ? &list_access : nullptr);
    if (fh < 0) return wa_publish_result::failed;
    if (!rename_over(temp, list, policy.temp_name, policy.ask_on_rename)) {
        plat::file_layer().close(fh);
        if (policy.ask_on_rename) return wa_publish_result::cancelled;
        plat::file_layer().remove(temp.c_str());
        err_set("wa_publish()", ERR_WRITE, list.c_str(), nullptr);
        return wa_publish_result::failed;
    }
    if (new_fh)
        *new_fh = fh;
    else
        plat::file_layer().close(fh);
    return wa_publish_result::done;
}

wa_surgery_result wa_list_surgery(const char* folder, const wa_temp_policy& policy,
                                  const wa_edit& edit) {
    const std::string path = wa_list_path(folder);
    bool missing = false;
    int fh = wa_open_exclusive(path, &missing);
    if (fh < 0 && missing) return wa_surgery_result::missing;
    // A list nobody may write is no list another writer holds.
    if (fh < 0) return plat::access_path(path, plat::access_write) != 0 ? wa_surgery_result::denied : wa_surgery_result::busy;
    fh = wa_open_checked(fh, folder, wa_mode_exclusive);
    if (fh < 0) return err_code() ? wa_surgery_result::failed : wa_surgery_result::corrupt;

    std::string bytes;
    wa_list_image image;
    wa_fault fault =
        wa_read_rest(fh, &bytes) ? wa_decode_body(bytes, &image) : wa_fault::bad_record;
    if (fault != wa_fault::none) {
        wa_report_corrupt(fh, fault);
        return wa_surgery_result::corrupt;
    }
    image.tag = wa_tag_current;
    bool changed = false;
    try {
        changed = edit(image);
    } catch (const std::bad_alloc&) {
        plat::file_layer().close(fh);
        err_set("wa_list_surgery()", ERR_MEMORY, "buffer", nullptr);
        return wa_surgery_result::failed;
    }
    if (!changed) {
        plat::file_layer().close(fh);
        return wa_surgery_result::unchanged;
    }
    int published = -1;
    wa_publish_result r = wa_publish(folder, policy, image, &published);
    plat::file_layer().close(fh);
    if (published >= 0) plat::file_layer().close(published);
    switch (r) {
    case wa_publish_result::done:
        return wa_surgery_result::done;
    case wa_publish_result::aborted:
        return wa_surgery_result::aborted;
    case wa_publish_result::cancelled:
        return wa_surgery_result::cancelled;
    default:
        return wa_surgery_result::failed;
    }
}
