// List surgery: the one way every writer changes a folder's workarea.lst.
//
// A writer opens the list with the writers' exclusive lock (17 immediate
// tries, as other applications of the suite that share the lists expect),
// reads and checks the whole list, changes the entries in memory, writes the
// new list to a temporary copy in the same folder (with the list's
// permission bits and group from the start), flushes it and renames it
// over the list. The copy is locked before it is renamed, so the writer still
// holds the list when it becomes the published one, and a writer that waited
// on the old list sees that it was replaced and opens the new one.
//
// What must stay true: the list on disk is at every moment either the old
// list or the new one, whole, also when the writer dies half way; nothing is
// written from a list that could not be read whole.
#pragma once
#include "workarea/list/workarea_list.h"

#include <functional>
#include <string>

constexpr int wa_open_tries = 17;

// Opens a list for a writer: a handle holding the exclusive lock, positioned
// at the start, or -1 (with *missing set when there is no list; otherwise
// the lock stayed taken by another for every try).
int wa_open_exclusive(const std::string& path, bool* missing);

// How a writer treats its temporary copy.
struct wa_temp_policy {
    const char* temp_name; // "workarea.tmp", "workarea.zaz", "watemp.zzz"
    bool ask_when_exists;  // a copy left by another: 9 checks, then Abort/Retry/Ignore
    bool ask_on_rename;    // a refused rename: 7 tries, then Retry/Cancel
};

enum class wa_publish_result {
    done,
    aborted,   // the user gave up on an existing copy; nothing written
    cancelled, // the user gave up on the rename; the new list is left in the copy
    failed,    // the copy could not be written or renamed (the fault on the error stack)
};

// Writes the image to the temporary copy and renames the copy over the list.
// On done, *new_fh (when given) is a handle on the published list holding the
// exclusive lock; otherwise the old list is unchanged.
wa_publish_result wa_publish(const char* folder, const wa_temp_policy& policy,
                             const wa_list_image& image, int* new_fh);

enum class wa_surgery_result {
    done,      // the new list is published
    unchanged, // the edit asked for no change
    missing,   // no list in the folder
    busy,      // another writer kept the list for every try
    denied,    // the list may not be written (its permissions or its folder's)
    corrupt,   // the list could not be read (the user was told)
    aborted,
    cancelled,
    failed,
};

// What an edit does with the entries: true to publish the changed image.
using wa_edit = std::function<bool(wa_list_image& image)>;

// Opens, checks and reads the whole list, runs the edit and publishes.
wa_surgery_result wa_list_surgery(const char* folder, const wa_temp_policy& policy,
                                  const wa_edit& edit);
