// plugin_libs/velocity_loop/tests/notch_tables_test.cpp
// The notch table lookups at and beyond their ends, the depth from a peak's
// height, and the depth bits of SSF2 and SSF6.
#include <gtest/gtest.h>

#include "plugin_libs/velocity_loop/notch_tables.h"

namespace {

using namespace speedgain;

// One lookup and its expected result. range is how many table steps previous and next lie from
// found: 655.0 gives 600 and 660 around 630 at range 1, but 500 and 750 at range 4.
struct LookupCase {
    double f;
    int range;
    int previous, found, next;
};
class NotchLookupTable : public ::testing::TestWithParam<LookupCase> {};

TEST_P(NotchLookupTable, GivesTheEntryNotAboveThePeakAndItsNeighbours) {
    const LookupCase c = GetParam();
    const NotchLookup l = LookupNotchTable(c.f, c.range);
    EXPECT_EQ(l.nPrevious, c.previous);
    EXPECT_EQ(l.nFound, c.found);
    EXPECT_EQ(l.nNext, c.next);
}

// Both ends clamp. 2250 is the last entry, so next stays 2250 at and above it; 50.0 lies below the
// first entry and still finds 100. Range 0 returns the found entry three times.
INSTANTIATE_TEST_SUITE_P(Peaks, NotchLookupTable,
                         ::testing::Values(LookupCase{100.0, 1, 100, 100, 110}, LookupCase{2250.0, 1, 2000, 2250, 2250},
                                           LookupCase{2500.0, 1, 2000, 2250, 2250}, LookupCase{50.0, 1, 100, 100, 110},
                                           LookupCase{50.0, 4, 100, 100, 140}, LookupCase{655.0, 1, 600, 630, 660},
                                           LookupCase{655.0, 4, 500, 630, 750}, LookupCase{2100.0, 25, 450, 2000, 2250},
                                           LookupCase{299.9, 0, 287, 287, 287}));

// A larger depth number is a shallower notch: 18.01 still gives 0 while exactly 18 gives 1, and
// even a negative height ends at 5.
TEST(NotchDepth, FollowsThePeakHeightWithItsBoundsBelongingToTheShallowerDepth) {
    const struct {
        double height;
        int depth;
    } cases[] = {{25, 0}, {18.01, 0}, {18, 1}, {12.5, 1}, {12, 2}, {9, 3}, {6, 4}, {4.5, 4}, {4, 5}, {-3, 5}};
    for (const auto& c : cases) EXPECT_EQ(DepthForPeakHeight(c.height), c.depth) << c.height;
}

TEST(NotchDepth, EachFilterOwnsThreeBitsOfItsParameterAndLeavesTheRest) {
    // FHz1 bits 1-3 and FHz2 bits 5-7 of SSF2; FHz4 and FHz5 likewise of SSF6.
    EXPECT_EQ(DepthCode(0, 3), 3 * 2);
    EXPECT_EQ(DepthCode(1, 3), 3 * 32);
    // Clearing bits 1-3 of 0xFFFF leaves 0xFFF1.
    EXPECT_EQ(WithDepth(0, 0xFFFF, 0), 0xFFF1);
    EXPECT_EQ(WithDepth(1, 0x0000, 7), 0x00E0);
    // 5 shifted to bit 5 is 0xA0, added to 0x1201.
    EXPECT_EQ(WithDepth(3, 0x1201, 5), 0x12A1);
    EXPECT_EQ(DepthFromParameter(2, 0x000A), 5);
    EXPECT_EQ(DepthFromParameter(3, 0x00EE), 7);
    // 0x5511 has bits 0 and 4 set, just below each depth field, so a wrong shift or mask would
    // show in the value read back.
    for (int f = 0; f < kFilterCount; ++f) {
        for (int d = 0; d < kDepthCount; ++d) EXPECT_EQ(DepthFromParameter(f, WithDepth(f, 0x5511, d)), d);
    }
    EXPECT_STREQ(kNotchFilters[2].pszDepthParam, "SSF6");
}

}  // namespace
