// Items by the cell of a grid they fall in: for each cell key, the item that
// heads the cell; the caller chains the other items of the cell from it by
// item numbers of its own. The keys are mixed already (a multiplicative
// hash of the cell's indices), so the table takes slots by their high bits.
// One flat table with open addressing: a lookup reads a slot or a few
// neighbouring ones, where a map node per cell would be one more allocation
// and one more scattered read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class cell_heads {
public:
    // The item heading the cell, or -1.
    int head(uint64_t key) const {
        if (slots_.empty()) return -1;
        for (std::size_t i = first_slot(key);; i = (i + 1) & (slots_.size() - 1)) {
            const slot& s = slots_[i];
            if (s.item < 0) return -1;
            if (s.key == key) return s.item;
        }
    }

    // Room for so many cells without growing the table again.
    void reserve(std::size_t cells) {
        std::size_t size = slots_.empty() ? 16 : slots_.size();
        while ((cells + 1) * 2 > size) size *= 2;
        if (size > slots_.size()) rehash(size);
    }

    // Makes the item the head of the cell; gives the item that headed it, or -1.
    int push(uint64_t key, int item) {
        const auto [s, claimed] = claim(key, item);
        if (claimed) return -1;
        const int before = s->item;
        s->item = item;
        return before;
    }

    // The item heading the cell; where none does yet, makes the item its
    // head and gives -1. One probe where a head and a push would be two.
    int first_or_push(uint64_t key, int item) {
        const auto [s, claimed] = claim(key, item);
        return claimed ? -1 : s->item;
    }

private:
    struct slot {
        uint64_t key = 0;
        int item = -1;   // none: the slot is empty
    };

    std::size_t first_slot(uint64_t key) const { return static_cast<std::size_t>(key >> shift_); }

    // The cell's slot, and whether it was empty and has been given the item.
    std::pair<slot*, bool> claim(uint64_t key, int item) {
        if ((used_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
        for (std::size_t i = first_slot(key);; i = (i + 1) & (slots_.size() - 1)) {
            slot& s = slots_[i];
            if (s.item < 0) {
                s = {key, item};
                ++used_;
                return {&s, true};
            }
            if (s.key == key) return {&s, false};
        }
    }

    void rehash(std::size_t size) {
        std::vector<slot> old;
        old.swap(slots_);
        slots_.assign(size, slot{});
        shift_ = 64;
        for (std::size_t n = size; n > 1; n /= 2) --shift_;
        for (const slot& s : old)
            if (s.item >= 0) place(s);
    }

    void place(const slot& s) {
        std::size_t i = first_slot(s.key);
        while (slots_[i].item >= 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = s;
    }

    std::vector<slot> slots_;   // a power of two of them, at most half in use
    std::size_t used_ = 0;
    int shift_ = 64;
};
