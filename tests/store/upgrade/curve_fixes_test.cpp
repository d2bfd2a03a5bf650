// The curve repairs on curves in memory: instances, names and logarithms.
#include "store/upgrade/curve_fixes.h"

#include "store/well/well_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The default flags2 of 1 marks a curve that the logarithm repair leaves alone. A test that wants
// a candidate sets it to 0.
well_log one_d(int type, int instance, const char* name) {
    well_log log;
    log.type = type;
    log.instance = instance;
    std::strcpy(log.desc.name, name);
    log.desc.flags2 = 1;
    return log;
}

// The pointers lead into the caller's vector, so it must not grow or be moved while the result is
// in use.
std::vector<well_log*> refs(std::vector<well_log>& logs) {
    std::vector<well_log*> r;
    for (well_log& l : logs) r.push_back(&l);
    return r;
}

TEST(CurveFixes, InstancesOfZeroTakeTheNextFreeOneInListOrder) {
    std::vector<well_log> logs = {one_d(5500, 0, "A"), one_d(5500, 0, "B"), one_d(5510, 4, "C"), one_d(5005, 0, "S")};
    std::vector<well_log*> r = refs(logs);
    // The return value lists the positions of the changed curves. Type 5500 has no instance in
    // use, so A gets 1 and B, which then finds 1 taken, gets 2.
    EXPECT_EQ(fix_instances(r, curve_scope::one_d), (changed_curves{0, 1}));
    EXPECT_EQ(logs[0].instance, 1);
    EXPECT_EQ(logs[1].instance, 2);
    EXPECT_EQ(logs[3].instance, 0) << "a trace curve is left alone in a well file";
    fix_instances(r, curve_scope::all);
    EXPECT_EQ(logs[3].instance, 1) << "but not in a cross section";
}

TEST(CurveFixes, NoCurveTakesTheKeyOfARecordThatCouldNotBeRead) {
    std::vector<well_log> logs = {one_d(5500, 0, "A"), one_d(5500, 2, "B"), one_d(5530, 3, "P"), one_d(15999, 7, "C")};
    logs[2].desc.flags1 = 1 << 1;   // the primary curve
    logs[3].desc.flags2 |= 1 << 4;  // its +10000 companion
    std::vector<well_log*> r = refs(logs);
    // These keys stand for records present in the file but absent from the list. The companion
    // would become 5530 + 10000 = 15530 with instance 3, which the second key already holds.
    const curve_key unread[] = {{5500, 5}, {15530, 3}};
    fix_instances(r, curve_scope::one_d, unread);
    EXPECT_EQ(logs[0].instance, 6) << "above the unread 5500/5";
    EXPECT_EQ(logs[3].type, 15999) << "the companion keeps its key: its new one is taken";
    EXPECT_EQ(logs[3].instance, 7);
}

TEST(CurveFixes, NamesBecomeUniqueFromTheLastCurveWithTheInstanceAppended) {
    struct {
        std::vector<const char*> names;
        std::vector<int> instances;
        std::vector<const char*> expected;
    } cases[] = {
        {{"GR", "gr"}, {1, 2}, {"GR", "gr2"}},
        {{" GR ", "gr", "gr2"}, {1, 2, 3}, {" GR ", "gr3", "gr2"}},   // gr2 is taken: k counts on
        {{"DT", "RHOB"}, {1, 1}, {"DT", "RHOB"}},
    };
    for (const auto& c : cases) {
        std::vector<well_log> logs;
        for (size_t i = 0; i < c.names.size(); ++i) logs.push_back(one_d(5500, c.instances[i], c.names[i]));
        std::vector<well_log*> r = refs(logs);
        fix_names(r, curve_scope::one_d);
        for (size_t i = 0; i < logs.size(); ++i) EXPECT_STREQ(logs[i].desc.name, c.expected[i]) << c.names[0];
    }
}

TEST(CurveFixes, OnlyLogScaleCurvesWithinSixAreTakenForLogarithms) {
    std::vector<well_log> logs = {one_d(5500, 1, "log"), one_d(5500, 2, "high"), one_d(5500, 3, "linear")};
    logs[0].desc.flags2 = 0;
    logs[0].samples = {0.5f, WELL_NULL, 2.0f};
    logs[1].desc.flags2 = 0;
    // The 6.5 rules out the whole curve, so its 1.0 stays 1.0 instead of becoming 10.
    logs[1].samples = {1.0f, 6.5f};
    logs[2].samples = {0.5f};
    for (well_log& l : logs) l.sample_count = static_cast<int>(l.samples.size());
    std::vector<well_log*> r = refs(logs);
    EXPECT_EQ(fix_log_samples(r), (changed_curves{0}));
    // A converted sample is ten to the power of the stored one: 0.5 gives 3.1622777 and 2.0 gives
    // 100. The null sample between them must pass through unchanged.
    EXPECT_NEAR(logs[0].samples[0], 3.1622777f, 1e-6);
    EXPECT_EQ(logs[0].samples[1], WELL_NULL);
    EXPECT_NEAR(logs[0].samples[2], 100.0f, 1e-4);
    EXPECT_EQ(logs[1].samples[0], 1.0f);
    EXPECT_EQ(logs[2].samples[0], 0.5f);
}

} // namespace
