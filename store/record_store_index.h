// The in-memory index of an open record file. Index order is: the entries
// that are not free by ascending data offset, then the free entries by
// ascending position in the file. The order is kept in ordered maps and
// exact keys are found through a hash, so a write never re-sorts the whole
// index and a lookup by key never walks it.
#pragma once
#include "store/record_store.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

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
    int first_free() const;
    int64_t records_end() const;

    // Calls f(number) for every entry in index order.
    template <typename F> void for_each_in_order(F f) const {
        for (const auto& [offset, number] : by_offset_) f(number);
        for (int number : free_) f(number);
    }

private:
    struct key_hash {
        size_t operator()(const r3_key& k) const {
            uint64_t h = static_cast<uint32_t>(k.type);
            h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.key);
            h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.subkey);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    struct key_equal {
        bool operator()(const r3_key& a, const r3_key& b) const {
            return a.type == b.type && a.key == b.key && a.subkey == b.subkey;
        }
    };

    void insert(int number);
    void erase(int number);

    std::vector<r3_index_entry> entries_;
    int64_t index_end_ = 0;
    std::map<int32_t, int> by_offset_;       // entries that hold space
    std::map<int32_t, int> deleted_;         // the deleted ones among them
    std::set<int> free_;                     // free entries by number
    std::unordered_multimap<r3_key, int, key_hash, key_equal> by_key_;  // entries that hold space
};

// Whether an entry matches a key under the search rules.
bool r3_matches(const r3_index_entry& e, int type, int key, int subkey);
