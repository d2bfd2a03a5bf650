// The in-memory index against a plain model: a long random stream of the
// updates the store makes (place at the end, delete, reuse deleted space,
// rewrite) and of ones it never makes (free an entry, move one), over few
// keys so that many entries share one, must leave every query answering
// what a walk over the entries answers.
#include "store/records/record_store_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int entry_count = 300;
constexpr int64_t index_end = 256 + 32 * entry_count;

// The answers, worked out by walking every entry.
struct model {
    std::vector<r3_index_entry> entries;

    bool held(int n) const { return entries[n].type != r3_type_free; }
    std::vector<int> order() const {
        std::vector<int> out, free;
        for (int n = 0; n < entry_count; ++n) (held(n) ? out : free).push_back(n);
        std::stable_sort(out.begin(), out.end(),
                         [&](int a, int b) { return entries[a].offset < entries[b].offset; });
        out.insert(out.end(), free.begin(), free.end());
        return out;
    }
    std::vector<int> exact(int type, int key, int subkey) const {
        std::vector<int> out;
        for (int n : order())
            if (held(n) && r3_matches(entries[n], type, key, subkey)) out.push_back(n);
        return out;
    }
    int first_deleted_fitting(int64_t allocation) const {
        for (int n : order())
            if (entries[n].type == r3_type_deleted && entries[n].allocated >= allocation) return n;
        return -1;
    }
    int first_free() const {
        for (int n = 0; n < entry_count; ++n)
            if (!held(n)) return n;
        return -1;
    }
    int64_t records_end() const {
        int64_t end = index_end;
        for (int n = 0; n < entry_count; ++n)
            if (held(n)) end = std::max<int64_t>(end, int64_t{entries[n].offset} + entries[n].allocated);
        return end;
    }
};

void expect_same(const r3_index& index, const model& m, int step) {
    std::vector<int> order;
    index.for_each_in_order([&](int n) { order.push_back(n); });
    ASSERT_EQ(order, m.order()) << "index order after step " << step;
    EXPECT_EQ(index.first_free(), m.first_free()) << step;
    EXPECT_EQ(index.records_end(), m.records_end()) << step;
    for (int64_t allocation : {128, 384, 1024})
        EXPECT_EQ(index.first_deleted_fitting(allocation), m.first_deleted_fitting(allocation))
            << step << ", allocation " << allocation;
    for (int type : {r3_type_deleted, 2, 3})
        for (int key = 0; key < 4; ++key) {
            std::vector<int> want = m.exact(type, key, 0);
            ASSERT_EQ(index.matches(type, key, 0), want) << step << ": " << type << "/" << key;
            EXPECT_EQ(index.first_match(type, key, 0), want.empty() ? -1 : want.front()) << step;
        }
}

TEST(RecordStoreIndex, RandomUpdatesAnswerLikeAWalk) {
    std::vector<r3_index_entry> entries(entry_count, r3_index_entry{});
    for (int n = 0; n < entry_count; ++n) entries[n].position = static_cast<int32_t>(256 + 32 * n);
    model m{entries};
    r3_index index;
    ASSERT_TRUE(index.load(entries, index_end, index_end));

    std::mt19937 rng(31337);
    auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
    auto random_held = [&]() {
        std::vector<int> held;
        for (int n = 0; n < entry_count; ++n)
            if (m.held(n)) held.push_back(n);
        return held.empty() ? -1 : held[pick(static_cast<int>(held.size()))];
    };
    auto apply = [&](int n, r3_index_entry e) {
        e.position = m.entries[n].position;
        m.entries[n] = e;
        index.set(n, e);
    };
    for (int step = 0; step < 6000; ++step) {
        int what = pick(10);
        int n = -1;
        r3_index_entry e{};
        if (what < 4) { // a new record at the end
            n = m.first_free();
            if (n < 0) continue;
            e.type = 2 + pick(2);
            e.key = pick(4);
            e.offset = static_cast<int32_t>(m.records_end());
            e.allocated = 128 * (1 + pick(8));
            e.used = 4 + pick(e.allocated - 3);
        } else if (what < 7) { // delete, or rewrite a record smaller
            if ((n = random_held()) < 0) continue;
            e = m.entries[n];
            if (what == 4) e.type = r3_type_deleted;
            else e.used = 4 + pick(e.used - 3);
        } else if (what == 7) { // reuse deleted space under another key
            n = m.first_deleted_fitting(128 * (1 + pick(4)));
            if (n < 0) continue;
            e = m.entries[n];
            e.type = 2 + pick(2);
            e.key = pick(4);
        } else if (what == 8) { // give an entry up altogether
            if ((n = random_held()) < 0) continue;
        } else { // move a record to the end
            if ((n = random_held()) < 0) continue;
            e = m.entries[n];
            e.offset = static_cast<int32_t>(m.records_end());
        }
        apply(n, e);
        expect_same(index, m, step);
        if (HasFatalFailure()) return;
    }
}

} // namespace
