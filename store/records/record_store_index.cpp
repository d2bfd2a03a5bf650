// Index order, key lookup and placement queries over the in-memory index.
#include "store/records/record_store_index.h"

#include <algorithm>

// With three wildcards, free and deleted entries are left out. Once one field is given the test is
// plain equality, so a search by key alone can return a deleted or free entry that still holds
// that key, and giving r3_type_deleted as the type finds deleted entries.
bool r3_matches(const r3_index_entry& e, int type, int key, int subkey) {
    if (type == r3_any && key == r3_any && subkey == r3_any)
        return e.type != r3_type_free && e.type != r3_type_deleted;
    return (type == r3_any || e.type == type) && (key == r3_any || e.key == key) &&
           (subkey == r3_any || e.subkey == subkey);
}

// ---- the key table -------------------------------------------------------------

void r3_key_table::clear() {
    slots_.clear();
    used_ = 0;
}

// The capacity must stay a power of two, because mask() is the size less one. Asking for 100
// entries doubles 16 up to 256, the first size not below 200. A smaller request changes nothing,
// so the table never shrinks here.
void r3_key_table::reserve(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    if (capacity > slots_.size()) rebuild(capacity);
}

// At most half the slots are taken, so probes stay short.
void r3_key_table::rebuild(size_t capacity) {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(capacity, slot{0, -1});
    // insert counts each number again as it goes in. Both callers ask for at least twice the old
    // size, so those inserts cannot start another rebuild.
    used_ = 0;
    for (const slot& s : old)
        if (s.number >= 0) insert(s.hash, s.number);
}

void r3_key_table::insert(uint32_t hash, int number) {
    // Growing before the probe keeps at least half the slots empty, and an empty slot is what ends
    // every probe loop in this table. An empty table starts at 16 slots, and the ninth insert
    // takes it to 32. A pair inserted twice is stored twice.
    if ((used_ + 1) * 2 > slots_.size()) rebuild(std::max<size_t>(16, slots_.size() * 2));
    size_t i = hash & mask();
    while (slots_[i].number >= 0) i = (i + 1) & mask();
    slots_[i] = slot{hash, number};
    ++used_;
}

// Removes the slot and closes the gap: every later slot of the same probe
// run that may not stand past the gap moves back into it.
void r3_key_table::erase(uint32_t hash, int number) {
    // With no slots mask() wraps round to the largest size_t, so the probe below must not start.
    if (slots_.empty()) return;
    size_t gap = hash & mask();
    while (slots_[gap].number >= 0 && !(slots_[gap].hash == hash && slots_[gap].number == number))
        gap = (gap + 1) & mask();
    if (slots_[gap].number < 0) return;
    for (size_t j = (gap + 1) & mask(); slots_[j].number >= 0; j = (j + 1) & mask()) {
        size_t home = slots_[j].hash & mask();
        // The run may wrap past the end of the array, so "past the gap" is judged round the
        // circle. With 16 slots, gap 14 and j 1, an entry whose home is 15 stays, while one whose
        // home is 14 moves back. Leaving the latter would put an empty slot before it and lookups
        // would miss it.
        bool home_past_gap = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (home_past_gap) continue;
        slots_[gap] = slots_[j];
        gap = j;
    }
    slots_[gap].number = -1;
    --used_;
}

// ---- the index -------------------------------------------------------------------

namespace {

uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

uint32_t r3_index::hash_of(int type, int key, int subkey) {
    // The casts to unsigned come before widening: a negative key would otherwise extend its sign
    // over the half that holds the type. Different keys may still share the 32-bit result, which
    // is why for_each_exact compares the fields.
    uint64_t type_key = uint64_t{static_cast<uint32_t>(type)} << 32 | static_cast<uint32_t>(key);
    return static_cast<uint32_t>(mix(mix(type_key) ^ static_cast<uint32_t>(subkey)));
}

bool r3_index::load(std::vector<r3_index_entry> entries, int64_t index_end, int64_t file_size) {
    // The entries that hold space, by offset. Room for every entry is kept,
    // so writes never move the list.
    std::vector<std::pair<int32_t, int>> held;
    held.reserve(entries.size());
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (entries[i].type != r3_type_free) held.emplace_back(entries[i].offset, i);
    auto by_offset = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Files written from the start or compacted hold their entries in order.
    if (!std::is_sorted(held.begin(), held.end(), by_offset)) std::stable_sort(held.begin(), held.end(), by_offset);
    // Each held entry, deleted ones included, must start where the one before it ended: from an
    // index_end of 768, an allocation of 128 puts the next entry at 896. A gap or an overlap fails
    // before any member is changed, so a refused load leaves the index as it was.
    int64_t expected = index_end;
    for (const auto& [offset, i] : held) {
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
    entries_ = std::move(entries);
    index_end_ = index_end;
    by_offset_ = std::move(held);
    deleted_.clear();
    deleted_sizes_.clear();
    by_key_.clear();
    by_key_.reserve(entries_.size());
    // by_offset_ is complete already, and adding to it here would change the vector being walked.
    for (const auto& [offset, number] : by_offset_) add_held(number, false);
    first_free_ = 0;
    while (first_free_ < size() && entries_[first_free_].type != r3_type_free) ++first_free_;
    return true;
}

void r3_index::add_held(int number, bool with_offset) {
    const r3_index_entry& e = entries_[number];
    if (with_offset) {
        auto place = by_offset_.end();
        if (!by_offset_.empty() && by_offset_.back().first > e.offset)
            place = std::upper_bound(by_offset_.begin(), by_offset_.end(), e.offset,
                                     [](int32_t offset, const auto& p) { return offset < p.first; });
        by_offset_.insert(place, {e.offset, number});
    }
    if (e.type == r3_type_deleted && deleted_.emplace(e.offset, number).second) deleted_sizes_.insert(e.allocated);
    by_key_.insert(hash_of(e), number);
}

// Must run while entries_[number] still has its old fields, since the offset, allocation and hash
// to look for are read from it.
void r3_index::remove_held(int number, bool with_offset) {
    const r3_index_entry& e = entries_[number];
    if (with_offset) {
        auto at = std::lower_bound(by_offset_.begin(), by_offset_.end(), e.offset,
                                   [](const auto& p, int32_t offset) { return p.first < offset; });
        while (at != by_offset_.end() && at->first == e.offset && at->second != number) ++at;
        if (at != by_offset_.end() && at->second == number) by_offset_.erase(at);
    }
    if (e.type == r3_type_deleted && deleted_.erase({e.offset, number}))
        deleted_sizes_.erase(deleted_sizes_.find(e.allocated));
    by_key_.erase(hash_of(e), number);
}

void r3_index::set(int number, const r3_index_entry& entry) {
    r3_index_entry& e = entries_[number];
    const bool was_held = e.type != r3_type_free;
    const bool now_held = entry.type != r3_type_free;
    // Most updates keep the entry where it is in offset order.
    const bool moves = !was_held || !now_held || e.offset != entry.offset;
    // The old fields leave the lookups before the entry is overwritten, and the new ones join
    // after. An entry deleted in place keeps its place in by_offset_ but is still hashed anew, as
    // its type is part of the key.
    if (was_held) remove_held(number, moves);
    const int32_t position = e.position;
    e = entry;
    e.position = position;
    if (now_held) add_held(number, moves);
    if (!now_held) {
        // Freeing an entry can only lower the cursor, and only filling the entry at the cursor
        // makes it search upward.
        first_free_ = std::min(first_free_, number);
    } else if (number == first_free_) {
        while (first_free_ < size() && entries_[first_free_].type != r3_type_free) ++first_free_;
    }
}

std::vector<int> r3_index::matches(int type, int key, int subkey) const {
    std::vector<int> found;
    // Free entries are not in the key table, so a search for them has to walk; deleted ones are in
    // it.
    bool exact = type != r3_any && key != r3_any && subkey != r3_any && type != r3_type_free;
    if (exact) {
        for_each_exact(type, key, subkey, [&](int n) { found.push_back(n); });
        // The table yields numbers in probe order, so they are sorted into index order here.
        std::sort(found.begin(), found.end(),
                  [&](int a, int b) { return entries_[a].offset < entries_[b].offset; });
        return found;
    }
    for_each_in_order([&](int n) {
        if (r3_matches(entries_[n], type, key, subkey)) found.push_back(n);
    });
    return found;
}

int r3_index::first_match(int type, int key, int subkey) const {
    int best = -1;
    bool exact = type != r3_any && key != r3_any && subkey != r3_any && type != r3_type_free;
    if (exact) {
        for_each_exact(type, key, subkey, [&](int n) {
            if (best < 0 || entries_[n].offset < entries_[best].offset) best = n;
        });
        return best;
    }
    for_each_in_order([&](int n) {
        if (best < 0 && r3_matches(entries_[n], type, key, subkey)) best = n;
    });
    return best;
}

// The largest deleted allocation answers most misses without a walk.
int r3_index::first_deleted_fitting(int64_t allocation) const {
    // Past this test some deleted entry fits, and the walk takes the lowest offset, not the
    // tightest fit: with 512 bytes free before 256, a request for 256 takes the 512.
    if (deleted_sizes_.empty() || *deleted_sizes_.rbegin() < allocation) return -1;
    for (const auto& [offset, number] : deleted_)
        if (entries_[number].allocated >= allocation) return number;
    return -1;
}

int64_t r3_index::records_end() const {
    if (by_offset_.empty()) return index_end_;
    // Held entries tile the space, so the one with the highest offset also ends last, even when it
    // is deleted. The sum is made in 64 bits because two 32-bit values may overflow.
    const r3_index_entry& last = entries_[by_offset_.back().second];
    return int64_t{last.offset} + last.allocated;
}

std::vector<int> r3_index::shared_keys() const {
    std::vector<int> found;
    for (const auto& [offset, number] : by_offset_) {
        const r3_index_entry& e = entries_[number];
        if (e.type == r3_type_deleted) continue;
        int copies = 0;
        // The entry finds itself too, so one copy means the key is unique. Every copy of a shared
        // key is returned, not just the later ones.
        for_each_exact(e.type, e.key, e.subkey, [&](int) { ++copies; });
        if (copies > 1) found.push_back(number);
    }
    return found;
}
