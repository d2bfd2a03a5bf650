// Labels made unique without asking, and the label the review names when
// new labels repeat: for sections of thousands of columns they are found by
// key, and must come out exactly as the plain pairwise rules give them,
// renames that clash again and names cut to fit included.
#include "import/reformat/curve_labels.h"
#include "store/base/strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

bool same(const char* a, const char* b) {
    return str_cmp_trim_nocase(a, b) == 0;
}

// The pairwise rules, compared pair by pair: the oracle.
bool pairwise_rename(curve_label_set& set) {
    bool changed = false, matched_existing = false;
    for (new_curve_label& c : set.incoming)
        c.instance = 1;
    for (size_t i = 0; i < set.existing.size(); ++i) {
        const existing_curve_label& e = set.existing[i];
        int b = e.instance + 1;
        for (size_t k = 0; k < set.existing.size(); ++k)
            if (k != i && set.existing[k].type == e.type) ++b;
        for (new_curve_label& c : set.incoming) {
            if (!same(c.label, e.label)) continue;
            c.instance = b;
            numbered_label(c.label, e.label, b++);
            changed = matched_existing = true;
        }
    }
    if (matched_existing) return changed;
    for (size_t i = 0; i < set.incoming.size(); ++i) {
        int counter = 2;
        for (size_t j = 0; j < set.incoming.size(); ++j) {
            new_curve_label& c = set.incoming[j];
            if (j == i || !same(c.label, set.incoming[i].label)) continue;
            char base[curve_label_size];
            std::snprintf(base, sizeof base, "%s", c.label);
            c.instance = counter;
            numbered_label(c.label, base, counter++);
            changed = true;
        }
    }
    return changed;
}

const char* pairwise_repeated(const curve_label_set& set) {
    for (size_t i = 0; i < set.incoming.size(); ++i)
        for (size_t j = i + 1; j < set.incoming.size(); ++j)
            if (same(set.incoming[i].label, set.incoming[j].label)) return set.incoming[j].label;
    return nullptr;
}

// A label from a small stock, so that many clash: spellings that differ in
// case and blanks, numbered forms that a rename makes again, and names of
// the full length that a number must cut.
std::string some_label(std::mt19937& random) {
    static const std::string full = std::string(37, 'X') + "12";
    static const char* const stock[] = {"GR",  "gr ", " Gr", "GR2",  "GR3", "GR22", "RHOB",
                                        "NPHI", "DT",  "DT2", "rhob2", "",   "X",   "X2"};
    std::uniform_int_distribution<size_t> pick(0, std::size(stock));
    size_t k = pick(random);
    return k == std::size(stock) ? full : stock[k];
}

curve_label_set some_set(std::mt19937& random) {
    curve_label_set set;
    std::uniform_int_distribution<int> count(0, 7), small(1, 3);
    for (int i = count(random) / 3; i > 0; --i) {
        existing_curve_label e{};
        std::snprintf(e.label, sizeof e.label, "%s", some_label(random).c_str());
        e.instance = small(random);
        e.type = 5500 + 10 * small(random);
        set.existing.push_back(e);
    }
    for (int j = count(random); j > 0; --j) {
        new_curve_label c{};
        std::snprintf(c.label, sizeof c.label, "%s", some_label(random).c_str());
        c.import = 1;
        set.incoming.push_back(c);
    }
    return set;
}

std::string described(const curve_label_set& set) {
    std::string text;
    for (const existing_curve_label& e : set.existing)
        text += "well '" + std::string(e.label) + "' " + std::to_string(e.type) + "/" +
                std::to_string(e.instance) + "\n";
    for (const new_curve_label& c : set.incoming)
        text += "new '" + std::string(c.label) + "' " + std::to_string(c.instance) + "\n";
    return text;
}

TEST(CurveLabelsByKey, RenamesAndTheNamedRepeatAreThoseOfThePairwiseRules) {
    std::mt19937 random(49);
    for (int round = 0; round < 5000; ++round) {
        const curve_label_set start = some_set(random);
        curve_label_set ours = start, theirs = start;
        const bool changed = rename_clashing_labels(ours);
        EXPECT_EQ(changed, pairwise_rename(theirs)) << described(start);
        ASSERT_EQ(described(ours), described(theirs)) << "from\n" << described(start);

        const char* named = first_repeated_label(start);
        const char* expected = pairwise_repeated(start);
        ASSERT_EQ(named == nullptr, expected == nullptr) << described(start);
        if (named) {
            EXPECT_EQ(named, expected) << "not the same row named\n" << described(start);
        }
    }
}

TEST(CurveLabelsByKey, TheRepeatNamedIsTheLaterOfTheEarliestPair) {
    auto set_of = [](std::vector<const char*> labels) {
        curve_label_set set;
        for (const char* label : labels) {
            new_curve_label c{};
            std::snprintf(c.label, sizeof c.label, "%s", label);
            set.incoming.push_back(c);
        }
        return set;
    };
    // The row named, by index; -1 for none.
    const struct {
        std::vector<const char*> labels;
        int named;
    } cases[] = {
        {{"GR", "RHOB", "NPHI"}, -1},
        {{"A", "B", "B", "A"}, 3},      // A's pair starts first, though B's ends first
        {{"A", "B", "b ", "B"}, 2},     // B's first repeat, in its own spelling
        {{"A", " a", "A", "C", "C"}, 1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        curve_label_set set = set_of(c.labels);
        const char* named = first_repeated_label(set);
        if (c.named < 0)
            EXPECT_EQ(named, nullptr);
        else
            EXPECT_EQ(named, set.incoming[size_t(c.named)].label) << described(set);
    }
}

TEST(CurveLabelsByKey, TenThousandColumnsAreSettled) {
    curve_label_set set;
    for (int j = 0; j < 10000; ++j) {
        new_curve_label c{};
        std::snprintf(c.label, sizeof c.label, j % 2 ? "Column %d" : "GR", j + 1);
        c.import = 1;
        set.incoming.push_back(c);
    }
    EXPECT_TRUE(rename_clashing_labels(set));
    EXPECT_STREQ(set.incoming[0].label, "GR");
    EXPECT_STREQ(set.incoming[2].label, "GR2");
    EXPECT_STREQ(set.incoming[9998].label, "GR5000");
    EXPECT_EQ(set.incoming[9998].instance, 5000);
    EXPECT_STREQ(set.incoming[9999].label, "Column 10000");
    EXPECT_EQ(first_repeated_label(set), nullptr);
}

} // namespace
