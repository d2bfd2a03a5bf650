// The save of a Reformat run: every record of the run into the well file,
// in a fixed order (info, header, location list, attributes and dictionary,
// curves, check shots, TVD, tops, deviation). Only curve kinds the import
// makes are written: log curve types (5500 and above) and text curves.
//
// The run reaches this point only after all its checks have passed, so the
// well file changes here and nowhere earlier: existing curves the user
// chose to overwrite are deleted here too, once the new curves are in. A
// new well appears under its name only once every record is in.
#include "import/reformat/reformat_steps.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/well/well_dd_records.h"
#include "store/base/temp_names.h"
#include "store/well/well_header_records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int text_curve_type = 5006;
constexpr int first_log_curve_type = 5500;

bool written_curve(const well_log& log) {
    return log.type >= first_log_curve_type || log.type == text_curve_type;
}

constexpr const char* saving_infix = ".saving-";

// A new well is written beside its name and takes that name only when it
// is whole, so a save cut short leaves no file in the way of the next. The
// file is held (its keeper mark locked) from the moment it is made until it
// is published: a later save removes the ones nobody holds, which killed
// saves left. A clean-up that came between the create and the lock took the
// file; then another is made, as the metafile writer does. On a file system
// without locks the file is written unheld.
class new_well_file {
public:
    explicit new_well_file(const std::string& target) : target_(target) {}
    ~new_well_file() {
        if (hold_ >= 0) plat::file_layer().close(hold_);
        if (!published_ && !path_.empty()) plat::file_layer().remove(path_.c_str());
    }
    new_well_file(const new_well_file&) = delete;
    new_well_file& operator=(const new_well_file&) = delete;

    // Makes and holds an empty work file; false when none can be made, with
    // the system's reason in `reason`.
    bool make(int& reason) {
        plat::file_ops& fs = plat::file_layer();
        reason = EBUSY; // every file made was taken by a clean-up
        for (int attempt = 0; attempt < 8; ++attempt) {
            path_ = numbered_name(target_ + saving_infix);
            hold_ = fs.open(path_.c_str(), plat::f_readwrite | plat::f_create | plat::f_exclusive);
            if (hold_ < 0) {
                reason = errno;
                break;
            }
            const int r = plat::try_lock(hold_, plat::lock_kind::exclusive, plat::lock_part::keeper_mark);
            const bool held = r == plat::lock_taken && plat::handle_is_path(hold_, path_.c_str());
            if (held || (r != plat::lock_taken && r != plat::lock_busy)) {
                reason = 0;
                return true;
            }
            fs.close(hold_);
            hold_ = -1;
        }
        path_.clear();
        return false;
    }
    const char* path() const { return path_.c_str(); }
    // Syncs the closed file and gives it the target's name, unless a file
    // of that name appeared meanwhile. False with the file left to go and
    // the system's reason in `reason`.
    bool publish(int& reason) {
        const int r = plat::publish_new_file(path_, target_);
        reason = r > 0 ? EEXIST : errno;
        if (r != 0) return false;
        published_ = true;
        return true;
    }

private:
    std::string target_, path_;
    int hold_ = -1;
    bool published_ = false;
};

// Removes the files killed saves of a new well under this name left: the
// ones named as a save names them that no running save holds.
void remove_killed_saves(const std::string& target) {
    const std::filesystem::path resolved(plat::resolve_path(target));
    const std::string prefix = resolved.filename().string() + saving_infix;
    plat::remove_unheld_files(resolved.has_parent_path() ? resolved.parent_path().string() : std::string("."),
                              [&prefix](std::string_view file) { return is_numbered_name(file, prefix); });
}

// The store's fault and the system's reason of the call that failed, taken
// as it fails: before the well is closed, since a close that fails too
// would put its own in their place.
struct save_fault {
    int store = err_code();
    int reason = r3_fault_errno();
};

// A save that failed, with its fault, kept for the one box the run shows.
// Where the store refused, its report stays on the stack (and so reaches
// the log) with the well's file traced over it; otherwise the well's file
// is the report.
void save_failed(reformat_state& s, int code, const save_fault& fault) {
    s.save_error = fault.reason;
    s.save_fault = fault.store;
    if (err_code() != 0)
        err_trace("sav_well", "%s", s.well_path);
    else
        err_set("sav_well", code, s.well_path, nullptr);
}

// Open, then the info record; the handle, or -1 with the code to report
// and the fault.
r3_handle open_for_save(reformat_state& s, int& code, save_fault& fault) {
    r3_handle h = WELL_OPEN(s.well_path, R3_MODE_READWRITE);
    code = ERR_OPEN;
    if (h > 0) {
        well_putinfo(h, &s.info, WELL_DATA_SET);
        code = ERR_WRITE;
        if (err_code() == 0) return h;
    }
    fault = save_fault{};
    if (h > 0) well_close(h);
    return -1;
}

// The header, its location list, the attribute entries and the location
// system's dictionary.
bool write_description(r3_handle h, reformat_state& s) {
    if (s.header) {
        well_putheader(h, s.header, WELL_DATA_SET);
        if (s.header->loc_list) well_putddheader(h, s.header->loc_list, WELL_DATA_SET);
    }
    if (s.entry_count > 0 && s.dict.header.field_count >= 1) {
        well_put_db(h, s.entries, s.entry_count);
        DD_PUT_REC(h, REC_WELL_DD, &s.dict);
    }
    return err_code() == 0;
}

// Existing curves the label step chose to overwrite, with their companions,
// once the new curves are written: a new curve that took an overwritten
// curve's place (same type and instance) has replaced it already, and a
// failed write never leaves the well without the curve it was to replace.
bool delete_overwritten_curves(r3_handle h, reformat_state& s) {
    for (const curve_record_key& key : label_set_deletions(s.labels)) {
        auto same_key = [&](const well_log& log) {
            return written_curve(log) && log.type == key.type && log.instance == key.instance;
        };
        if (std::any_of(s.curves.begin(), s.curves.end(), same_key)) continue;
        R3DELETE(h, key.type, key.instance, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    return true;
}

bool write_curves(r3_handle h, reformat_state& s) {
    for (well_log& log : s.curves) {
        if (!written_curve(log)) continue;
        well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    return delete_overwritten_curves(h, s);
}

bool write_tables(r3_handle h, reformat_state& s) {
    if (!s.cshots.sets.empty()) {
        well_putallcshot(h, &s.cshots, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    if (!s.tvd.rows.empty()) {
        well_puttvd(h, &s.tvd, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    if (!s.tops.tops.empty()) {
        well_puttops(h, &s.tops, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    if (!s.survey.stations.empty()) {
        well_putdeviation(h, &s.survey, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    return true;
}

bool write_records(r3_handle h, reformat_state& s) {
    // One burst of writes: the store keeps its change open across them,
    // still letting readers in every few milliseconds.
    r3_batch batch(h);
    return write_description(h, s) && write_curves(h, s) && write_tables(h, s);
}

// A new well: written whole beside its name, then published. Only faults
// of the save itself count: a report already on the stack is set aside
// and dropped, as the open of an existing well drops it.
void save_new_well(reformat_state& s) {
    held_report earlier;
    remove_killed_saves(s.well_path);
    new_well_file file(s.well_path);
    int reason = 0;
    r3_handle h = file.make(reason) ? well_create(file.path(), &s.info) : -1;
    if (h <= 0) {
        save_fault fault;
        if (fault.store == 0) fault.reason = reason;
        save_failed(s, ERR_CREATE, fault);
        return;
    }
    // A fault an untested write left on the stack counts as a failed write,
    // and so does a close that fails: the file is then not published.
    const bool saved = write_records(h, s) && err_code() == 0;
    const save_fault fault;
    well_close(h);
    if (!saved || err_code() != 0)
        save_failed(s, ERR_WRITE, saved ? save_fault{} : fault);
    else if (!file.publish(reason))
        save_failed(s, ERR_CREATE, {0, reason});
}

} // namespace

void sav_well(reformat_state& s) {
    if (path_access(s.well_path, 0) != 0) return save_new_well(s);
    int code = 0;
    save_fault fault;
    r3_handle h = open_for_save(s, code, fault);
    if (h <= 0) {
        save_failed(s, code, fault);
        s.well_busy = code == ERR_OPEN && r3_refused_as_held();
        s.save_partial = code == ERR_WRITE;
        return;
    }
    const bool saved = write_records(h, s);
    fault = save_fault{};
    well_close(h);
    if (!saved) {
        save_failed(s, ERR_WRITE, fault);
        s.save_partial = true;
    }
}

namespace {

// Why the store refused a well file, in words.
std::string store_refusal(int code) {
    switch (code) {
    case R3_ERR_DAMAGED:
        return "The well file is damaged: its index does not match its records.";
    case R3_ERR_MAGIC:
    case R3_ERR_HEADER:
        return "The file is not a well file, or its header is damaged.";
    default:
        return "The well file was refused (error " + std::to_string(code) + ").";
    }
}

} // namespace

std::string save_failure_text(const reformat_state& s) {
    std::string text = std::string("The well could not be saved to:\n") + s.well_path;
    if (s.well_busy)
        return text + "\nThe well is busy: another program is writing to it. Nothing was saved; "
                      "import again when it has finished.";
    if (s.save_error != 0)
        text += std::string("\n") + std::strerror(s.save_error) + ".";
    else if (s.save_fault != 0)
        text += "\n" + store_refusal(s.save_fault);
    text += s.save_partial ? "\nThe well may hold part of this import; " : "\nNothing was saved; ";
    return text + (s.save_error == ENOSPC ? "free space on the disk, then import again."
                                          : "mend the cause, then import again.");
}
