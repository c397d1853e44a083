// The position handler: the time text, the bar and the grid follow every
// report; labels, trace and map page only a new second within the recording
// and the track's slots.
#include "PlaybackHarness.h"
#include "playback/ReadoutText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::PlaybackHarness;

// PositionSecond truncates toward zero and lifts negatives and NaN to 0, while PositionSliderValue
// rounds, so 12.6 is second 12 on the readout but 13 on the bar.
TEST(PositionSecond, WholeSecondNeverBelowZero) {
    EXPECT_EQ(PositionSecond(12.6), 12);
    EXPECT_EQ(PositionSecond(0.4), 0);
    EXPECT_EQ(PositionSecond(-3.5), 0);
    EXPECT_EQ(PositionSecond(std::nan("")), 0);
    EXPECT_EQ(PositionSecond(1e9), 32767);
    EXPECT_EQ(PositionSliderValue(12.5), 12); // halves to even
    EXPECT_EQ(PositionSliderValue(13.5), 14);
    EXPECT_EQ(PositionSliderValue(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int>::max());
}

// A report at 12.6 s puts the track at second 12 but moves the bar, the selection and the time
// text to the rounded 13. The first new second pages the readout, trace and map once, in the
// listed call order.
TEST(SynchronizedReadout, ANewSecondShowsItsSlotMovesTheBarAndRewritesTheMap) {
    PlaybackHarness h;
    h.player.SendPositionChanged(12.6);

    EXPECT_EQ(h.track->CurSec, 12);
    EXPECT_EQ(h.view.sliderValue, 13);
    EXPECT_EQ(h.view.selLength, 13);
    EXPECT_EQ(h.view.timeText, "00:13/01:00");
    EXPECT_EQ(h.view.toolTip, "00:13/01:00");
    EXPECT_EQ(h.view.gridDraws, 1);
    EXPECT_EQ(h.view.gX, "0.2496");
    EXPECT_EQ(h.view.gY, "-0.0156");
    EXPECT_EQ(h.view.calls,
              (std::vector<std::string>{"Show_GpsReadout 12 ''", "Draw_SpeedTrace Playback",
                                        "Print_googleMap", "LetEventsRun", "Refresh2"}));
    // The route of slots 0..12, the marker at second 12.
    ASSERT_EQ(h.view.pages.size(), 1u);
    // Each route point comes from the drive's Position numbers, 25.0500001 + slot × 1e-6, so slot
    // 12 gives 25.0500121. The marker equals the last point, and the same route is kept in
    // MapTrack.
    const auto& page = h.view.pages[0];
    ASSERT_EQ(page.route.size(), 13u);
    EXPECT_DOUBLE_EQ(page.route.front().lat, 25.0500001);
    EXPECT_DOUBLE_EQ(page.route.front().lon, 121.5000001);
    EXPECT_DOUBLE_EQ(page.route.back().lat, 25.0500121);
    EXPECT_DOUBLE_EQ(page.route.back().lon, 121.5000121);
    EXPECT_EQ(page.marker, page.route.back());
    EXPECT_EQ(h.track->MapTrack, page.route);
    // MapTrackSec and LastReadoutSec both record second 12, so a later report in that same second
    // pages neither again.
    EXPECT_EQ(h.MapTrackSec, 12);
    EXPECT_EQ(h.track->LastReadoutSec, 12);
}

// Hovering at half the track span sets the tip to 30 s of the 60 s recording. While
// pointerOnSlider holds, a report leaves that tip alone but still moves the time text and bar.
// Once it clears, the next report writes the tip again.
TEST(SynchronizedReadout, WhileThePointerRestsOnTheBarTheTipKeepsTheHoverTime) {
    PlaybackHarness h;
    h.view.pointerOnSlider = true;
    h.controls.HoverAt(h.view.trackSpan / 2); // 30 s of 60
    ASSERT_EQ(h.view.toolTip, "00:30/01:00");
    h.player.SendPositionChanged(12.6);
    EXPECT_EQ(h.view.toolTip, "00:30/01:00");
    EXPECT_EQ(h.view.timeText, "00:13/01:00"); // the rest follows
    EXPECT_EQ(h.view.sliderValue, 13);
    h.view.pointerOnSlider = false;
    h.player.SendPositionChanged(14.2);
    EXPECT_EQ(h.view.toolTip, "00:14/01:00");
}

// At 0.4 s the bar rounds to 0 but the selection length and tip keep their earlier 7 s values.
// LastReadoutSec is 5, so second 0 is new and the readout is shown for it.
TEST(SynchronizedReadout, BelowHalfASecondTheBarGoesToZeroAndKeepsTipAndSelection) {
    PlaybackHarness h;
    h.view.sliderValue = 7;
    h.view.selLength = 7;
    h.view.toolTip = "00:07/01:00";
    h.track->LastReadoutSec = 5;
    h.player.SendPositionChanged(0.4);
    EXPECT_EQ(h.track->CurSec, 0);
    EXPECT_EQ(h.view.sliderValue, 0);
    EXPECT_EQ(h.view.selLength, 7);
    EXPECT_EQ(h.view.toolTip, "00:07/01:00");
    EXPECT_EQ(h.view.timeText, "00:00/01:00");
    EXPECT_EQ(h.view.calls.front(), "Show_GpsReadout 0 ''");
}

// The positions 3.0 to 3.81 all truncate to second 3. The grid follows each of the ten reports,
// but the readout and the map page come only from the first.
TEST(SynchronizedReadout, TenReportsInOneSecondDrawTheGridTenTimesButTheRestOnce) {
    PlaybackHarness h;
    for (int k = 0; k < 10; ++k)
        h.player.SendPositionChanged(3.0 + k * 0.09);
    EXPECT_EQ(h.view.gridDraws, 10);
    EXPECT_EQ(h.view.pages.size(), 1u);
    EXPECT_EQ(std::count(h.view.calls.begin(), h.view.calls.end(), "Show_GpsReadout 3 ''"), 1);
}

// The drive has no GPS records, so no readout, trace or map call is made. The G-sensor text and
// LastReadoutSec still follow the report.
TEST(SynchronizedReadout, WithoutGpsRecordsOnlyTimeTextBarGridAndGSensorFollow) {
    PlaybackHarness h(60, 0);
    h.player.SendPositionChanged(20.2);
    EXPECT_EQ(h.view.sliderValue, 20);
    EXPECT_EQ(h.view.timeText, "00:20/01:00");
    EXPECT_EQ(h.view.gridDraws, 1);
    EXPECT_EQ(h.view.gX, "0.2496");
    EXPECT_TRUE(h.view.calls.empty());
    EXPECT_EQ(h.track->LastReadoutSec, 20);
}

// With MapTrackSec preset to 4, a report in second 4 shows the readout but builds no map route. At
// 5.1 with MapReady false, the page is still written but Refresh2 is left out. With
// MapDeferredRefresh set, second 6 writes no page and MapTrackSec stays at 5.
TEST(SynchronizedReadout, MapIsRebuiltOnlyForANewMapSecondAndRefreshedOnlyWhenReadyAndIdle) {
    PlaybackHarness h;
    h.MapTrackSec = 4;
    h.player.SendPositionChanged(4.1); // readout yes, map no
    EXPECT_TRUE(h.view.pages.empty());
    EXPECT_EQ(h.view.calls.front(), "Show_GpsReadout 4 ''");
    EXPECT_TRUE(h.track->MapTrack.empty());

    h.map.MapReady = false;
    h.player.SendPositionChanged(5.1);
    EXPECT_EQ(h.view.pages.size(), 1u);
    EXPECT_EQ(std::count(h.view.calls.begin(), h.view.calls.end(), "Refresh2"), 0);

    h.map.MapDeferredRefresh = true;
    h.player.SendPositionChanged(6.1);
    EXPECT_EQ(h.view.pages.size(), 1u);
    EXPECT_EQ(h.MapTrackSec, 5);
}

// The second report is sent from inside LetEventsRun while the first is still paging. It redraws
// the grid and moves the bar to round(7.6) = 8, yet only one map page results.
TEST(SynchronizedReadout, AReportArrivingWhileTheMapIsWrittenDoesNotWriteItAgain) {
    PlaybackHarness h;
    h.view.onLetEventsRun = [&] { h.player.SendPositionChanged(7.6); };
    h.player.SendPositionChanged(7.2);
    EXPECT_EQ(h.view.pages.size(), 1u);
    EXPECT_EQ(h.view.gridDraws, 2);
    EXPECT_EQ(h.view.sliderValue, 8);
    EXPECT_EQ(h.track->LastReadoutSec, 7);
}

// 61.5 s lies past the 60 s recording. The bar is held at 60 and no readout, trace or map call is
// made.
TEST(SynchronizedReadout, PastTheRecordingNothingIsReadAndPastTheLastSlotTheReadoutSaysNoData) {
    PlaybackHarness h(60, 60);
    h.player.SendPositionChanged(61.5);
    EXPECT_EQ(h.view.sliderValue, 60); // the bar stops at its end
    EXPECT_TRUE(h.view.calls.empty());

    // A video longer than the store. Mend: seconds past 3000 used to keep
    // showing the last second's values; they now show the read-out of no
    // data, and no trace or map page is drawn for them.
    PlaybackHarness longer(3600, 3001, "60:00");
    // The longer drive has 3001 records for a 3600 s video. Second 3000 still gets the ordinary
    // readout.
    EXPECT_NO_THROW(longer.player.SendPositionChanged(3000.2));
    EXPECT_EQ(longer.view.calls.front(), "Show_GpsReadout 3000 ''");
    // Past the records, each report yields only a readout call for the truncated second (3001,
    // then 3075). It draws no page and leaves the X, Y and Z texts empty.
    for (const double position : {3001.7, 3075.0}) {
        longer.view.calls.clear();
        longer.view.pages.clear();
        EXPECT_NO_THROW(longer.player.SendPositionChanged(position));
        EXPECT_EQ(longer.view.calls,
                  std::vector<std::string>{"Show_GpsReadout " +
                                           std::to_string(static_cast<int>(position)) + " ''"});
        EXPECT_TRUE(longer.view.pages.empty());
        EXPECT_EQ(longer.view.gX + longer.view.gY + longer.view.gZ, "");
    }
    // The time text comes from the position, not the records: 3075 s is 51 min 15 s, shown against
    // the given total of "60:00".
    EXPECT_EQ(longer.track->CurSec, 3075);
    EXPECT_EQ(longer.view.timeText, "51:15/60:00");
    EXPECT_EQ(longer.track->LastReadoutSec, 3075);
    // The no-data readout fills latitude and longitude with their fixed texts and leaves speed and
    // heading empty.
    const GpsReadoutTexts noData = MakeGpsReadout(*longer.track, 3075, "");
    EXPECT_EQ(noData.Latitude, kNoLatitudeText);
    EXPECT_EQ(noData.Longitude, kNoLongitudeText);
    EXPECT_EQ(noData.Speed, "");
    EXPECT_EQ(noData.Heading, "");

    // A recording of no length: only the bar, time text and grid.
    PlaybackHarness empty(0, 5);
    // With a zero-length recording, a 0.7 s report must not throw and the bar stays at 0.
    EXPECT_NO_THROW(empty.player.SendPositionChanged(0.7));
    EXPECT_EQ(empty.view.sliderValue, 0);
}

// After the report at 30 s, the seek back to 10 s writes a second page. Its route runs over slots
// 0 to 10 only, and both its last point and its marker sit at 25.0500001 + 10 × 1e-6.
TEST(SynchronizedReadout, SeekingBackRebuildsTheRouteUpToTheNewSecond) {
    PlaybackHarness h;
    h.player.SendPositionChanged(30.0);
    h.player.SendPositionChanged(10.0);
    ASSERT_EQ(h.view.pages.size(), 2u);
    ASSERT_EQ(h.view.pages[1].route.size(), 11u); // seconds 0 to 10, none past
    EXPECT_DOUBLE_EQ(h.view.pages[1].route.back().lat, 25.0500101);
    EXPECT_DOUBLE_EQ(h.view.pages[1].marker.lat, 25.0500101);
}

} // namespace
} // namespace vireo
