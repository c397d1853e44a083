#include "track/MapTrack.h"
#include "base/NumberText.h"
#include "track/TrackStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vireo {
namespace {

class MapTrackTest : public ::testing::Test {
protected:
    // A slot's texts and, as the reader leaves them beside the texts, their
    // numbers.
    void Set(int slot, const char* lat, const char* lon) {
        store->GpsLat[slot] = lat;
        store->GpsLon[slot] = lon;
        store->Position[slot] = {NumericValue(lat), NumericValue(lon)};
    }
    std::unique_ptr<TrackStore> store = std::make_unique<TrackStore>();
    std::vector<GeoPoint> track;
};

TEST_F(MapTrackTest, SkipsMissingPositionsAndRepeatsOfTheLastPoint) {
    Set(0, "0.000000", "121.5");
    Set(1, "25.1", "121.5");
    Set(2, "25.1", "121.5");    // same as the last point
    Set(3, "25.2", "0.000000"); // no position
    Set(4, "25.2", "121.6");
    Set(5, "25.1", "121.5");      // an earlier point again: appended
    Set(6, "-0.000000", "121.5"); // only "0.000000" means no position
    const auto result = BuildMapTrack(*store, 5, track);
    EXPECT_EQ(track, (std::vector<GeoPoint>{{25.1, 121.5}, {25.2, 121.6}, {25.1, 121.5}}));
    EXPECT_EQ(result.LastSlot, 5);
    EXPECT_TRUE(result.HasPoint);

    BuildMapTrack(*store, 6, track);
    ASSERT_EQ(track.size(), 4u);
    EXPECT_EQ(track.back(), (GeoPoint{0.0, 121.5}));
    EXPECT_TRUE(std::signbit(track.back().lat));
}

// The texts decide which seconds are one point: a position that differs
// only below their six decimals is the same point.
TEST_F(MapTrackTest, TwoSecondsWithTheSameTextsAreOnePoint) {
    Set(0, "25.058983", "121.551133");
    Set(1, "25.058983", "121.551133");
    store->Position[1].lat += 1e-8;
    BuildMapTrack(*store, 1, track);
    EXPECT_EQ(track.size(), 1u);
}

TEST_F(MapTrackTest, EmptyWhenNoSlotHasAPosition) {
    for (int s = 0; s <= LastSlot; ++s)
        Set(s, "0.000000", "0.000000");
    track = {{1.0, 2.0}};
    const auto result = BuildMapTrack(*store, LastSlot, track);
    EXPECT_TRUE(track.empty());
    EXPECT_EQ(result.LastSlot, 0);
    EXPECT_FALSE(result.HasPoint);
}

TEST_F(MapTrackTest, RangeIsClampedToTheSlots) {
    Set(LastSlot, "1.5", "2.5");
    EXPECT_EQ(BuildMapTrack(*store, 40000, track).LastSlot, LastSlot);
    EXPECT_EQ(track, (std::vector<GeoPoint>{{1.5, 2.5}}));
    EXPECT_FALSE(BuildMapTrack(*store, -1, track).HasPoint);
    EXPECT_TRUE(track.empty());
}

} // namespace
} // namespace vireo
