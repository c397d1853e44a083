#include "track/MapTrack.h"
#include "track/TrackStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vireo {
namespace {

class MapTrackTest : public ::testing::Test {
protected:
    void Set(int slot, const char* lat, const char* lon) {
        store->GpsLat[slot] = lat;
        store->GpsLon[slot] = lon;
    }
    std::unique_ptr<TrackStore> store = std::make_unique<TrackStore>();
    std::string track;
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
    EXPECT_EQ(track, "new google.maps.LatLng(25.1,121.5),\r\n"
                     "new google.maps.LatLng(25.2,121.6),\r\n"
                     "new google.maps.LatLng(25.1,121.5)");
    EXPECT_EQ(result.LastSlot, 5);
    EXPECT_TRUE(result.HasPoint);

    BuildMapTrack(*store, 6, track);
    EXPECT_TRUE(track.ends_with("new google.maps.LatLng(-0.000000,121.5)"));
}

TEST_F(MapTrackTest, EmptyWhenNoSlotHasAPosition) {
    for (int s = 0; s <= LastSlot; ++s)
        Set(s, "0.000000", "0.000000");
    track = "old";
    const auto result = BuildMapTrack(*store, LastSlot, track);
    EXPECT_EQ(track, "");
    EXPECT_EQ(result.LastSlot, 0);
    EXPECT_FALSE(result.HasPoint);
}

TEST_F(MapTrackTest, RangeIsClampedToTheSlots) {
    Set(LastSlot, "1.5", "2.5");
    EXPECT_EQ(BuildMapTrack(*store, 40000, track).LastSlot, LastSlot);
    EXPECT_EQ(track, "new google.maps.LatLng(1.5,2.5)");
    EXPECT_FALSE(BuildMapTrack(*store, -1, track).HasPoint);
    EXPECT_EQ(track, "");
}

} // namespace
} // namespace vireo
