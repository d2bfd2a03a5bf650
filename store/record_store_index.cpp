// Index order, key lookup and placement queries over the in-memory index.
#include "store/record_store_index.h"

#include <algorithm>

// Keeps the in-memory record index and answers lookups by key, by offset and by free space. load
// accepts a set of entries only if their records follow one another without gaps, then files each
// entry through insert. Free entries are held in free_ alone, while all others are in by_offset_
// and by_key_, and deleted ones also in deleted_. set takes an entry out of these containers and
// files it again, which keeps them in step with entries_. A query with three wildcards skips free
// and deleted entries, but a narrower one can match them.
bool r3_matches(const r3_index_entry& e, int type, int key, int subkey) {
    if (type == r3_any && key == r3_any && subkey == r3_any)
        return e.type != r3_type_free && e.type != r3_type_deleted;
    return (type == r3_any || e.type == type) && (key == r3_any || e.key == key) &&
           (subkey == r3_any || e.subkey == subkey);
}

bool r3_index::load(std::vector<r3_index_entry> entries, int64_t index_end, int64_t file_size) {
    std::vector<int> held;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (entries[i].type != r3_type_free) held.push_back(i);
    std::stable_sort(held.begin(), held.end(),
                     [&](int a, int b) { return entries[a].offset < entries[b].offset; });
    // Each record must start where the one before it ended: with an index end of 512 and a first
    // allocation of 1024, the second offset must be 1536. As allocations are positive, two records
    // at one offset are refused too.
    int64_t expected = index_end;
    for (int i : held) {
        const r3_index_entry& e = entries[i];
        // Only the used bytes of a record are written, so an allocation may
        // end past the file, but by less than one unit: more would be a size
        // the file never had, which compaction would then pad out.
        if (e.offset != expected || e.allocated <= 0 || e.used < 0 || e.used > e.allocated ||
            int64_t{e.offset} + e.used > file_size ||
            int64_t{e.offset} + e.allocated >= file_size + r3_unit_bytes)
            return false;
        expected += e.allocated;
    }
    // Members change only after every check has passed, so a refused load leaves the old index
    // intact.
    entries_ = std::move(entries);
    index_end_ = index_end;
    by_offset_.clear();
    deleted_.clear();
    free_.clear();
    by_key_.clear();
    by_key_.reserve(held.size());
    for (int i = 0; i < size(); ++i) insert(i);
    return true;
}

void r3_index::insert(int number) {
    const r3_index_entry& e = entries_[number];
    if (e.type == r3_type_free) {
        free_.insert(number);
        return;
    }
    by_offset_.emplace(e.offset, number);
    if (e.type == r3_type_deleted) deleted_.emplace(e.offset, number);
    by_key_.emplace(r3_key{e.type, e.key, e.subkey}, number);
}

// Finds the containers through the entry's present type, offset and key, so it has to run before
// those are overwritten.
void r3_index::erase(int number) {
    const r3_index_entry& e = entries_[number];
    if (e.type == r3_type_free) {
        free_.erase(number);
        return;
    }
    by_offset_.erase(e.offset);
    if (e.type == r3_type_deleted) deleted_.erase(e.offset);
    // Several records may share a key, so only the pair carrying this number is removed.
    auto [first, last] = by_key_.equal_range(r3_key{e.type, e.key, e.subkey});
    for (auto it = first; it != last; ++it)
        if (it->second == number) {
            by_key_.erase(it);
            break;
        }
}

void r3_index::set(int number, const r3_index_entry& entry) {
    erase(number);
    // The position stays with the slot, whatever the new entry carries.
    int32_t position = entries_[number].position;
    entries_[number] = entry;
    entries_[number].position = position;
    insert(number);
}

std::vector<int> r3_index::matches(int type, int key, int subkey) const {
    std::vector<int> found;
    // Free entries are not in by_key_, so a search for that type has to walk the index.
    bool exact = type != r3_any && key != r3_any && subkey != r3_any && type != r3_type_free;
    if (exact) {
        auto [first, last] = by_key_.equal_range(r3_key{type, key, subkey});
        for (auto it = first; it != last; ++it) found.push_back(it->second);
        // The key lookup promises no offset order, so the hits are sorted by offset.
        std::sort(found.begin(), found.end(),
                  [&](int a, int b) { return entries_[a].offset < entries_[b].offset; });
        return found;
    }
    for_each_in_order([&](int n) {
        if (r3_matches(entries_[n], type, key, subkey)) found.push_back(n);
    });
    return found;
}

// Returns the number of the match, or -1. An exact key may have several records, and the one with
// the lowest offset wins.
int r3_index::first_match(int type, int key, int subkey) const {
    bool exact = type != r3_any && key != r3_any && subkey != r3_any && type != r3_type_free;
    if (exact) {
        auto [first, last] = by_key_.equal_range(r3_key{type, key, subkey});
        int best = -1;
        for (auto it = first; it != last; ++it)
            if (best < 0 || entries_[it->second].offset < entries_[best].offset) best = it->second;
        return best;
    }
    int best = -1;
    for_each_in_order([&](int n) {
        if (best < 0 && r3_matches(entries_[n], type, key, subkey)) best = n;
    });
    return best;
}

// Takes the first deleted entry that is large enough, not the tightest: with sizes 512, 2048 and
// 1024 in that order, a request for 1000 gets the 2048 one.
int r3_index::first_deleted_fitting(int64_t allocation) const {
    for (const auto& [offset, number] : deleted_)
        if (entries_[number].allocated >= allocation) return number;
    return -1;
}

int r3_index::first_free() const { return free_.empty() ? -1 : *free_.begin(); }

int64_t r3_index::records_end() const {
    if (by_offset_.empty()) return index_end_;
    // Deleted records count as well, since they still occupy their space.
    const r3_index_entry& last = entries_[by_offset_.rbegin()->second];
    return int64_t{last.offset} + last.allocated;
}
