#include "shell/DriveStripScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {
namespace {

TEST(DriveStripScaleTest, SecondsAndPixelsTurnIntoEachOther) {
    // A track of 300 pixels from x = 10 for a drive of 150 s: 2 px a second.
    const DriveStripScale scale(10, 300, 150);
    struct Case {
        double second;
        double x;
    };
    const Case cases[] = {{0, 10}, {1, 12}, {75, 160}, {149.5, 309}, {150, 310}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(scale.XOf(c.second), c.x) << c.second;
        EXPECT_DOUBLE_EQ(scale.SecondAt(c.x), c.second) << c.x;
    }
    // Outside the track and the drive: its ends.
    EXPECT_DOUBLE_EQ(scale.XOf(-5), 10);
    EXPECT_DOUBLE_EQ(scale.XOf(1e9), 310);
    EXPECT_DOUBLE_EQ(scale.SecondAt(0), 0);
    EXPECT_DOUBLE_EQ(scale.SecondAt(999), 150);
    EXPECT_DOUBLE_EQ(scale.SecondAt(std::numeric_limits<double>::quiet_NaN()), 0);
    // A drive of no seconds, a track of no pixels.
    EXPECT_DOUBLE_EQ(DriveStripScale(10, 300, 0).XOf(5), 10);
    EXPECT_DOUBLE_EQ(DriveStripScale(10, 0, 150).SecondAt(10), 0);
}

TEST(DriveStripScaleTest, BoundariesTooCloseTogetherAreLeftOut) {
    // Three recordings of 60 s on 300 px: both boundaries show.
    EXPECT_EQ(DriveStripScale(0, 300, 180).BoundaryXs({60, 120}, 3), (std::vector<int>{100, 200}));
    // 3001 one-minute recordings on 969 px: about one boundary every
    // 3 pixels, never two closer, none at the ends.
    std::vector<int> starts;
    for (int i = 1; i < 3001; ++i)
        starts.push_back(60 * i);
    const std::vector<int> xs = DriveStripScale(0, 969, 60 * 3001).BoundaryXs(starts, 3);
    ASSERT_GT(xs.size(), 250u);
    ASSERT_LE(xs.size(), 323u);
    EXPECT_GE(xs.front(), 3);
    EXPECT_LE(xs.back(), 966);
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i] - xs[i - 1], 3) << i;
}

} // namespace
} // namespace vireo
