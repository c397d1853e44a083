#include "track/MapTrack.h"
#include "base/NumberText.h"
#include "track/TrackStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// A recording's line under the route: every second with a position that is
// a place, repeats included; what is no place is left out.
TEST_F(MapTrackTest, DriveLinePartHoldsThePlacesOfEverySecond) {
    Set(0, "0.000000", "0.000000"); // no position
    Set(1, "25.1", "121.5");
    Set(2, "25.1", "121.5");
    Set(3, "0.000000", "121.6"); // on the equator: a place
    Set(4, "25.2", "1.5E+20");
    store->Position[5] = {std::numeric_limits<double>::quiet_NaN(), 121.7}; // "--25.3"
    Set(6, "-0.000000", "121.8");
    Set(7, "95.0", "121.9");
    Set(8, "25.4", "122.0"); // past the last slot asked for
    const std::vector<RoutePlace> line = DriveLinePart(*store, 7);
    EXPECT_EQ(line,
              (std::vector<RoutePlace>{
                  {1, {25.1, 121.5}}, {2, {25.1, 121.5}}, {3, {0.0, 121.6}}, {6, {-0.0, 121.8}}}));
    EXPECT_TRUE(DriveLinePart(*store, -1).empty());
    EXPECT_EQ(DriveLinePart(*store, 40000).size(), 5u); // slot 8 too; clamped to the slots
}

} // namespace
} // namespace vireo
