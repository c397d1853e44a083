/*
 * Checks TrackStore's per-slot arrays. Indexes outside the slots throw std::out_of_range.
 * ApplySpeedPlausibility zeroes speeds above 500, in both text and number, up to a clamped last
 * slot, and recomputes MaxSpeed. ResetForLoad clears every slot after a LogReader has filled some.
 */
#include "track/TrackStore.h"
#include "SideLogText.h"
#include "track/LogReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace vireo {
namespace {

TEST(TrackStore, SlotAccessIsChecked) {
    auto store = std::make_unique<TrackStore>();
    EXPECT_NO_THROW(store->GpsLat[3000] = "1.0");
    // Index 3000 is accepted above while 3001 and -1 are not, so the checked range here is 0 to
    // 3000.
    EXPECT_THROW(store->GpsLat[3001], std::out_of_range);
    EXPECT_THROW(store->GsX[-1], std::out_of_range);
}

TEST(TrackStore, PlausibilityPassDropsSpeedsAbove500) {
    auto store = std::make_unique<TrackStore>();
    const char* speeds[] = {"50", "", "120", "510", "80", "500"};
    for (int s = 0; s < 6; ++s)
        store->GpsSpeed[s] = speeds[s];
    store->GpsSpeed[6] = "900"; // past lastSlot: untouched
    store->SpeedKmh[3] = 510.0;
    ApplySpeedPlausibility(*store, 5);
    EXPECT_EQ(store->GpsSpeed[3], "0");
    EXPECT_EQ(store->SpeedKmh[3], 0.0); // the number follows its text
    EXPECT_EQ(store->GpsSpeed[4], "80");
    EXPECT_EQ(store->GpsSpeed[6], "900");
    // Slots 0 to 5 now hold 50, empty, 120, 0, 80 and 500, so 500 itself is kept and is the
    // maximum.
    EXPECT_EQ(store->MaxSpeed, 500);

    store->GpsSpeed[5] = "12";
    ApplySpeedPlausibility(*store, 100000); // clamped to the last slot
    // Slot 6 now counts too, so its 900 is dropped to 0; with slot 5 at 12, the maximum falls to
    // 120.
    EXPECT_EQ(store->MaxSpeed, 120);
}

// A shorter recording loaded after a longer one shows nothing of it: the
// numbers are cleared with the texts.
TEST(TrackStore, ResetClearsTextsAndNumbersOfEverySlot) {
    auto store = std::make_unique<TrackStore>();
    LogReader reader;
    std::string log;
    for (int s = 0; s < 5; ++s)
        log += test::MovingRmc(s) + "\r\n$GS,0000000,0A0B0C,00\r\n";
    store->ResetForLoad();
    reader.ReadBytes(log, 4, *store);
    ASSERT_TRUE(IsPlace(store->Position[4]));
    ASSERT_EQ(store->GSensor[4], (GSensorSample{10, 11, 12}));
    store->ResetForLoad();
    for (const int slot : {0, 4, LastSlot}) {
        EXPECT_EQ(store->GpsLat[slot], "") << slot;
        EXPECT_TRUE(std::isnan(store->Position[slot].lat) && std::isnan(store->Position[slot].lon))
            << slot;
        EXPECT_TRUE(std::isnan(store->SpeedKmh[slot])) << slot;
        EXPECT_TRUE(std::isnan(store->Course[slot])) << slot;
        EXPECT_EQ(store->GsX[slot], "0") << slot;
        EXPECT_EQ(store->GSensor[slot], GSensorSample{}) << slot;
    }
}

} // namespace
} // namespace vireo
