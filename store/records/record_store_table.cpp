// The table of open files: its slots and their locks (made anew in a
// fork's child), the claims of this process's opens for writing, and the folders
// its compactions looked through.
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/records/record_store_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace r3_detail {
namespace {

// The slot table and the claims of this process's opens for writing. Never
// destroyed: a program may end with files open (or with another thread
// still in a call), and the static objects of the program go in an order
// that owes nothing to these, so a slot whose claim outlived the claims
// would drop it from freed memory. The system closes the files, and their
// locks go with them. The table lies in static storage, so a plug-in that
// holds the store and is unloaded with its files closed leaves nothing.
struct open_files {
    std::mutex table_lock;
    slot table[r3_slot_count];
    std::mutex claims_lock;
    std::map<uint64_t, plat::file_identity> claims;
    uint64_t next_claim = 0;
    // The folders this process's compactions looked through for killed
    // ones' work files, each as the last compaction there left it.
    std::mutex looks_lock;
    std::map<std::string, plat::folder_stamp> looks;
};

// A child of a fork has only the thread that forked: a lock another thread
// held at that moment would stay held for good in it, and what that thread
// was changing is half done. No lock of the table is held across a fork, so
// a fork never waits for a call under way nor meets a host's own locks in
// its fork handlers. The child makes every lock anew and takes nothing of
// the parent's state but which slots were taken and their handles: the
// parent's files stay the parent's (its writer mark, its index, its open
// change), an inherited handle may only be closed, and any other call on it
// is refused (r3_inherited_text). The parent's state is left as it lay, not
// destroyed, since a thread may have been changing it.
void renew_in_child();

open_files& open_table() {
    alignas(open_files) static unsigned char storage[sizeof(open_files)];
    static open_files* const files = [] {
        auto* made = new (storage) open_files;
        plat::on_fork_child(renew_in_child);
        return made;
    }();
    return *files;
}

// The table and its fork handler are made as the program or plug-in loads,
// before any thread can call the store: a child forked while another
// thread made the first call would otherwise wait for good on the table's
// making.
[[maybe_unused]] const bool table_made_at_load = (open_table(), true);

} // namespace

// The parent's table as a child of a fork found it, kept as it lay: what
// it holds stays reachable (a leak check as the child exits finds nothing
// lost) and is never used.
alignas(std::max_align_t) unsigned char parents_table[sizeof(open_files)];

namespace {

void renew_in_child() {
    open_files& t = open_table();
    std::memcpy(parents_table, static_cast<void*>(&t), sizeof t);
    new (&t.table_lock) std::mutex;
    new (&t.claims_lock) std::mutex;
    new (&t.looks_lock) std::mutex;
    new (&t.claims) std::map<uint64_t, plat::file_identity>;
    new (&t.looks) std::map<std::string, plat::folder_stamp>;
    for (slot& s : t.table) {
        new (&s.lock) std::mutex;
        // An open that was under way in another thread never returns here.
        const bool handed_out = s.taken && s.open;
        s.inherited_fh = !handed_out ? -1 : s.inherited ? s.inherited_fh : s.file.fh;
        s.inherited = handed_out;
        s.taken = handed_out;
        s.open = handed_out;
        new (&s.file) open_file;
    }
}

} // namespace

slot& slot_at(int number) { return open_table().table[number - 1]; }

bool looked_through(const std::string& folder, const plat::folder_stamp& now) {
    open_files& t = open_table();
    std::lock_guard<std::mutex> guard(t.looks_lock);
    const auto it = t.looks.find(folder);
    return it != t.looks.end() && it->second == now;
}

void note_look(const std::string& folder) {
    plat::folder_stamp now;
    if (!plat::stamp_folder(folder, now)) return;
    open_files& t = open_table();
    std::lock_guard<std::mutex> guard(t.looks_lock);
    t.looks[folder] = now;
}

writer_claim::writer_claim(int fh) {
    plat::file_identity id;
    if (!plat::identify_file(fh, id)) return;
    open_files& t = open_table();
    std::lock_guard<std::mutex> guard(t.claims_lock);
    token_ = ++t.next_claim;
    t.claims.emplace(token_, id);
}

writer_claim::~writer_claim() {
    if (!token_) return;
    open_files& t = open_table();
    std::lock_guard<std::mutex> guard(t.claims_lock);
    t.claims.erase(token_);
}

writer_claim& writer_claim::operator=(writer_claim&& other) noexcept {
    if (this != &other) {
        writer_claim dropped(std::move(*this));
        token_ = std::exchange(other.token_, 0);
    }
    return *this;
}

bool writer_claim::held_here(int fh) {
    plat::file_identity id;
    if (!plat::identify_file(fh, id)) return false;
    open_files& t = open_table();
    std::lock_guard<std::mutex> guard(t.claims_lock);
    return std::any_of(t.claims.begin(), t.claims.end(), [&id](const auto& c) { return c.second == id; });
}

locked_slot::locked_slot(const char* name, r3_handle handle) {
    if (handle >= 1 && handle <= r3_slot_count) {
        slot& s = slot_at(handle);
        std::unique_lock<std::mutex> guard(s.lock);
        if (s.open && s.inherited) {
            fail(name, R3_ERR_HANDLE, r3_inherited_text);
            return;
        }
        if (s.open) {
            s_ = &s;
            guard_ = std::move(guard);
            return;
        }
    }
    fail(name, R3_ERR_HANDLE);
}

int find_slot() {
    std::lock_guard<std::mutex> guard(open_table().table_lock);
    for (int n = 1; n <= r3_slot_count; ++n) {
        if (!slot_at(n).taken) {
            slot_at(n).taken = true;
            return n;
        }
    }
    fail("FIND_R3_SLOT", R3_ERR_NO_SLOT);
    return 0;
}

void release_slot(int number) {
    std::lock_guard<std::mutex> guard(open_table().table_lock);
    slot_at(number).taken = false;
}

} // namespace r3_detail
