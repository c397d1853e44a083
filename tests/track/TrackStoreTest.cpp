#include "track/TrackStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vireo {
namespace {

TEST(TrackStore, SlotAccessIsChecked) {
    auto store = std::make_unique<TrackStore>();
    EXPECT_NO_THROW(store->GpsLat[3000] = "1.0");
    EXPECT_THROW(store->GpsLat[3001], std::out_of_range);
    EXPECT_THROW(store->GsX[-1], std::out_of_range);
}

TEST(TrackStore, PlausibilityPassDropsSpeedsAbove500) {
    auto store = std::make_unique<TrackStore>();
    const char* speeds[] = {"50", "", "120", "510", "80", "500"};
    for (int s = 0; s < 6; ++s)
        store->GpsSpeed[s] = speeds[s];
    store->GpsSpeed[6] = "900"; // past lastSlot: untouched
    ApplySpeedPlausibility(*store, 5);
    EXPECT_EQ(store->GpsSpeed[3], "0");
    EXPECT_EQ(store->GpsSpeed[4], "80");
    EXPECT_EQ(store->GpsSpeed[6], "900");
    EXPECT_EQ(store->MaxSpeed, 500);

    store->GpsSpeed[5] = "12";
    ApplySpeedPlausibility(*store, 100000); // clamped to the last slot
    EXPECT_EQ(store->MaxSpeed, 120);
}

} // namespace
} // namespace vireo
