// The file steps of a conversion: the lock that keeps two conversions of
// one file apart, a work file of its own beside the original, a whole copy
// into it, the copy of the original kept under the name of its revision,
// and the rename that publishes the work file. Every read, write and rename
// goes through the platform's file layer, so tests can fail any of them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Holds the conversion lock of a file: an exclusive advisory lock on the
// file that the path names, taken by every conversion for its whole length
// through an open for writing where the file may be written (network file
// systems lock only such opens), else through an open for reading, so a file
// the user may not write converts wherever its folder may be written. Where
// the file system refuses the lock the conversion goes on unguarded, said
// once in the log.
// A second converter waits; once it holds the lock, the file it sees is the
// one the first converter left. Where the file may be written the lock holds
// its writer mark as well: a conversion waits a few seconds for an open that
// holds the file for writing, then fails with ERR_OPEN and r3_busy_text, as
// a second writer does. Released when the object goes.
class upgrade_lock {
public:
    upgrade_lock() = default;
    ~upgrade_lock();
    upgrade_lock(const upgrade_lock&) = delete;
    upgrade_lock& operator=(const upgrade_lock&) = delete;
    // Takes the lock, waiting for another holder: 0, or the fault's code on
    // the stack (the file cannot be opened, or the wait ran out).
    int take(const char* path);
    // Marks the locked file as about to be replaced (r3_mark_replaced), or
    // takes the mark out: 0, or the fault's code on the stack.
    int mark_replaced(bool replaced);

private:
    int fh_ = -1;
    std::string path_;
};

// The revision code of a file as its opener sees it: 0 for a current file,
// else 3005155 or 3005156; -1 after showing the fault.
using revision_probe = int (*)(const char* path);
// Looks at the file's revision and, when it is old, takes the lock and
// looks again (another process may have converted the file meanwhile),
// then removes the work files of conversions that were cut short. The code
// to convert, with the lock held; 0 when there is nothing to convert; -1
// after showing the fault under name.
int lock_old_file(const char* path, revision_probe probe, const char* name, upgrade_lock* lock);

// A new work file name for a conversion of path: the folder and name of
// the file the path names (through its symbolic links, so that the work
// file can be renamed over that file) with a suffix of its own, different
// for every call in every process.
std::string upgrade_work_name(const char* path);
// Whether a file name (no folder) is one upgrade_work_name makes for a file
// of file_name: "<file_name>.upgrade-<process>-<counter>" and nothing else.
bool is_work_name(std::string_view name, std::string_view file_name);
// Removes the work files that earlier conversions of path left when they
// were cut short, beside the path and beside the file its links name. Only call while holding the path's lock: no conversion
// of it is running then.
void remove_stale_work_files(const char* path);
// Copies the file whole into a new work file (one left by an earlier,
// interrupted conversion is replaced), which takes the original's
// permission bits and group before it holds a byte, with reading and
// writing for its owner: 0, or the fault's code on the stack with no work
// file left.
int copy_whole_file(const char* from, const char* to);
// Keeps the original of a conversion beside it, as "<path>.rev0" or
// "<path>.rev1" for the revision it was (".rev1.2" and on when such a file
// is already there; nothing existing is overwritten). A kept copy already
// there that holds the original's bytes, left by a conversion cut short,
// is taken as it is. 0 with the copy's name in kept and whether this call
// made it in made, or the fault's code on the stack.
int keep_original(const char* path, int revision_code, std::string* kept, bool* made);
// The kept originals of path there are now, of either revision.
std::vector<std::string> kept_originals(const char* path);
// The name the next kept original of path would take; empty when all the
// names are taken.
std::string next_kept_name(const char* path, int revision_code);
// Shows a conversion's file fault under name, saying that the file is of an
// old revision and must be converted where it can be written; returns 1.
int warn_cannot_convert(const char* name, int code, const char* path);
// Publishes the work file over the original (its bytes synced first, the
// folder after), with the original's permission bits and group; through a
// symbolic link the file the link names is replaced and the link stays:
// 0, or the code on the stack.
int replace_with_work_file(const char* work, const char* path);
// Keeps the original and then replaces it with the work file: 0, or 1
// after showing the fault under name (the original as it was, no kept
// copy left; the work file is the caller's).
// With the conversion's lock given, the original is marked replaced before
// the rename (upgrade_lock::mark_replaced).
int publish(const std::string& work, const char* path, int revision_code, const char* name,
            upgrade_lock* lock = nullptr);
// Removes a work file; a missing one is no fault.
void discard_work_file(const char* work);
