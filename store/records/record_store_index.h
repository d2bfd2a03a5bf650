// The in-memory index of an open record file. Index order is: the entries
// that are not free by ascending data offset, then the free entries by
// ascending position in the file. Entries that hold space are kept in a
// vector sorted by offset (new records go to the end of the file, so it
// grows at its back), exact keys are found through an open-addressing
// table, and the lowest free entry through a cursor, so a write neither
// re-sorts the index nor allocates, and a lookup by key never walks it.
#pragma once
#include "store/records/record_store.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// A multimap from a key's hash to entry numbers, in one array probed
// linearly. The caller compares the keys themselves.
class r3_key_table {
public:
    void clear();
    void reserve(size_t count);
    void insert(uint32_t hash, int number);
    void erase(uint32_t hash, int number);

    // Calls f(number) for every number inserted under hash.
    template <typename F> void for_each(uint32_t hash, F f) const {
        if (slots_.empty()) return;
        for (size_t i = hash & mask(); slots_[i].number >= 0; i = (i + 1) & mask())
            if (slots_[i].hash == hash) f(slots_[i].number);
    }

private:
    struct slot {
        uint32_t hash;
        int32_t number; // -1: empty
    };
    size_t mask() const { return slots_.size() - 1; }
    void rebuild(size_t capacity);

    std::vector<slot> slots_;
    size_t used_ = 0;
};

class r3_index {
public:
    // Takes the entries by number (entry i lies at index offset + 32 i).
    // False when the entries that are not free do not tile the space from
    // index_end on, or one of them holds a length that cannot be (used above
    // allocated, nothing allocated, used bytes beyond file_size).
    bool load(std::vector<r3_index_entry> entries, int64_t index_end, int64_t file_size);

    int size() const { return static_cast<int>(entries_.size()); }
    const r3_index_entry& at(int number) const { return entries_[number]; }
    int64_t index_end() const { return index_end_; }

    // Replaces entry number's fields (its position stays).
    void set(int number, const r3_index_entry& entry);

    // The entries matching a key, in index order: with three wildcards the
    // live ones; otherwise every entry whose fields equal the given values.
    std::vector<int> matches(int type, int key, int subkey) const;
    int first_match(int type, int key, int subkey) const;

    // Placement: the deleted entry of lowest offset holding at least
    // allocation bytes, the free entry of lowest position, and the end of
    // the last entry that holds space (index_end when none does). -1 for
    // none.
    int first_deleted_fitting(int64_t allocation) const;
    int first_free() const { return first_free_ < size() ? first_free_ : -1; }
    int64_t records_end() const;
    // The live entries whose key another live entry shares, in index order.
    std::vector<int> shared_keys() const;

    // Calls f(number) for every entry in index order.
    template <typename F> void for_each_in_order(F f) const {
        for (const auto& [offset, number] : by_offset_) f(number);
        for (int number = first_free_; number < size(); ++number)
            if (entries_[number].type == r3_type_free) f(number);
    }

private:
    static uint32_t hash_of(int type, int key, int subkey);
    static uint32_t hash_of(const r3_index_entry& e) { return hash_of(e.type, e.key, e.subkey); }
    // Calls f(number) for every entry holding space under exactly this key.
    template <typename F> void for_each_exact(int type, int key, int subkey, F f) const {
        by_key_.for_each(hash_of(type, key, subkey), [&](int n) {
            const r3_index_entry& e = entries_[n];
            if (e.type == type && e.key == key && e.subkey == subkey) f(n);
        });
    }

    // The lookups an entry that holds space takes part in; with_offset
    // includes its place in by_offset_, which an update that keeps the
    // offset leaves alone.
    void add_held(int number, bool with_offset);
    void remove_held(int number, bool with_offset);

    std::vector<r3_index_entry> entries_;
    int64_t index_end_ = 0;
    std::vector<std::pair<int32_t, int>> by_offset_; // entries that hold space, by offset
    std::set<std::pair<int32_t, int>> deleted_;      // the deleted ones among them, by offset
    std::multiset<int32_t> deleted_sizes_;           // their allocations
    int first_free_ = 0;                             // no entry below it is free
    r3_key_table by_key_;                            // entries that hold space
};

// Whether an entry matches a key under the search rules.
bool r3_matches(const r3_index_entry& e, int type, int key, int subkey);
