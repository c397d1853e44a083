// The play state machine (Play, Pause, Stop, the end of playback) and the
// position bar's hover time and click-to-seek, against the fake player.
#include "PlaybackHarness.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::PlaybackHarness;
using Calls = std::vector<std::string>;

TEST(PlaybackControls, PlayWritesItsSettingsPlaysAndResetsTheMapCounters) {
    PlaybackHarness h;
    h.map.PageWriteCount = 9;
    h.map.PageRefreshCount = 4;
    h.map.MapDeferredRefresh = true;
    h.PlayEnded = true;
    h.controls.Btn_play_Click();
    EXPECT_EQ(h.player.calls, (Calls{"Setting 18=-1", "Setting 19=-1", "Setting 15=1", "Play"}));
    EXPECT_EQ(h.PlayState, 1);
    EXPECT_EQ(h.map.PageWriteCount, 0);
    EXPECT_EQ(h.map.PageRefreshCount, 0);
    EXPECT_FALSE(h.map.MapDeferredRefresh);
    EXPECT_EQ(h.MapTrackSec, 1000);
    EXPECT_FALSE(h.PlayEnded);
    EXPECT_TRUE(h.view.timer4);
}

TEST(PlaybackControls, PlaySwitchesTheMapTimerOnOnlyWhenTheMapIsReadyAndHasARoute) {
    for (const auto& [ready, hasTrack] : {std::pair{false, true}, std::pair{true, false}}) {
        PlaybackHarness h;
        h.map.MapReady = ready;
        h.track->MapHasTrack = hasTrack;
        h.controls.Btn_play_Click();
        EXPECT_EQ(h.PlayState, 1);
        EXPECT_FALSE(h.view.timer4);
        EXPECT_TRUE(h.view.calls.empty());
    }
}

TEST(PlaybackControls, PauseTogglesAndDoesNothingWhileStopped) {
    PlaybackHarness h;
    h.map.MapReady = false;
    h.controls.Btn_pause_Click();
    EXPECT_EQ(h.PlayState, 0);
    EXPECT_TRUE(h.player.calls.empty());
    EXPECT_TRUE(h.view.calls.empty());

    h.controls.Btn_play_Click();
    h.player.calls.clear();
    h.controls.Btn_pause_Click();
    EXPECT_EQ(h.PlayState, 2);
    EXPECT_EQ(h.player.calls, Calls{"Pause"});
    EXPECT_FALSE(h.view.timer4);
    h.controls.Btn_pause_Click();
    EXPECT_EQ(h.PlayState, 1);
    EXPECT_EQ(h.player.calls, (Calls{"Pause", "Play"}));
    EXPECT_TRUE(h.view.timer4); // even though the map is not ready
}

TEST(PlaybackControls, StopRewindsAndShowsTheStartOfTheDrive) {
    PlaybackHarness h;
    h.controls.Btn_play_Click();
    h.player.SendPositionChanged(20.3);
    h.view.calls.clear();
    h.view.pages.clear();
    h.player.calls.clear();
    h.controls.Btn_stop_Click();

    EXPECT_EQ(h.PlayState, 0);
    EXPECT_EQ(h.player.calls, Calls{"Stop"});
    EXPECT_EQ(h.view.sliderValue, 0);
    EXPECT_EQ(h.view.selLength, 0);
    EXPECT_EQ(h.track->CurSec, 0);
    EXPECT_EQ(h.view.calls, (Calls{"Cursor home", "Print_googleMap", "Show_GpsReadout 0 ':'",
                                   "Draw_StopChart", "Cursor home"}));
    ASSERT_EQ(h.view.pages.size(), 1u);
    EXPECT_EQ(h.view.pages[0].route, "new google.maps.LatLng(25.050000,121.500000)");
    EXPECT_EQ(h.view.pages[0].lat, "25.050000");
    EXPECT_EQ(h.view.pages[0].lon, "121.500000");
    // Stop leaves these alone.
    EXPECT_EQ(h.track->LastReadoutSec, 20);
    EXPECT_EQ(h.MapTrackSec, 20);
    EXPECT_TRUE(h.view.timer4);

    // Without a route: the player and the bar only.
    PlaybackHarness bare(60, 0);
    bare.controls.Btn_stop_Click();
    EXPECT_EQ(bare.player.calls, Calls{"Stop"});
    EXPECT_EQ(bare.view.calls, (Calls{"Cursor home", "Cursor home"}));
}

TEST(PlaybackControls, EndNearTheEndReturnsToTheStartAndKeepsThePlayState) {
    PlaybackHarness h;
    h.controls.Btn_play_Click();
    h.player.SendPositionChanged(58.4);
    h.player.calls.clear();
    h.view.calls.clear();
    h.player.SendPlaybackEnded();

    EXPECT_EQ(h.player.calls, Calls{"Seek 0"}); // no Stop
    EXPECT_TRUE(h.PlayEnded);
    EXPECT_EQ(h.PlayState, 1);
    EXPECT_EQ(h.track->CurSec, 0);
    EXPECT_EQ(h.view.sliderValue, 0);
    EXPECT_EQ(h.view.selLength, 0);
    EXPECT_EQ(h.view.calls, (Calls{"Cursor home", "Print_googleMap", "Show_GpsReadout 0 ':'",
                                   "Draw_StopChart", "Cursor home"}));

    // A Stop now leaves the player and the state alone ...
    h.player.calls.clear();
    h.controls.Btn_stop_Click();
    EXPECT_TRUE(h.player.calls.empty());
    EXPECT_EQ(h.PlayState, 1);
    // ... but after Play it stops again.
    h.controls.Btn_play_Click();
    h.controls.Btn_stop_Click();
    EXPECT_EQ(h.player.calls.back(), "Stop");
    EXPECT_EQ(h.PlayState, 0);
}

TEST(PlaybackControls, EndWhilePausedOrStoppedKeepsThatStateToo) {
    for (const std::int16_t state : {std::int16_t{0}, std::int16_t{2}}) {
        PlaybackHarness h;
        h.PlayState = state;
        h.track->CurSec = 59;
        h.controls.picture1_PlaybackEnded();
        EXPECT_TRUE(h.PlayEnded);
        EXPECT_EQ(h.PlayState, state);
    }
}

TEST(PlaybackControls, AnEarlyEndSignalDoesNothing) {
    for (const double at : {57.9, 30.0}) {
        PlaybackHarness h;
        h.controls.Btn_play_Click();
        h.player.SendPositionChanged(at);
        h.player.calls.clear();
        h.view.calls.clear();
        h.player.SendPlaybackEnded();
        EXPECT_TRUE(h.player.calls.empty()) << at;
        EXPECT_TRUE(h.view.calls.empty()) << at;
        EXPECT_FALSE(h.PlayEnded);
        EXPECT_EQ(h.track->CurSec, static_cast<int>(at));
    }
}

struct HoverCase {
    int recSeconds;
    std::int16_t secWidth;
    float x;
    int hoverSec;
    const char* toolTip; // after the move; "Process Bar" = unchanged
};

TEST(PlaybackControls, HoverGivesTheSecondUnderThePointerAndItsTimeAsTheTip) {
    const HoverCase cases[] = {
        {120, 117, 5000.0f, 42, "00:42/02:00"},
        {120, 117, 20000.0f, 120, "02:00/02:00"}, // right of the last second
        {120, 117, 100.0f, 0, "Process Bar"},     // below one second's width
        {120, 117, -400.0f, -3, "Process Bar"},   // dragged left of the bar
        // Narrower in twips than the recording has seconds: exact width.
        {20000, 0, 7026.0f, 10000, "166:40/02:00"},
        // Before any load: nothing to divide by.
        {0, 0, 5000.0f, 0, "Process Bar"},
    };
    for (const HoverCase& c : cases) {
        SCOPED_TRACE(c.x);
        PlaybackHarness h(c.recSeconds, 0, "02:00");
        h.track->SliderSecWidth = c.secWidth;
        h.PlayState = 1;
        h.controls.Slider1_MouseMove(c.x);
        EXPECT_EQ(h.HoverSec, c.hoverSec);
        EXPECT_EQ(h.view.toolTip, c.toolTip);
    }
}

TEST(PlaybackControls, HoverIsIgnoredWhileStopped) {
    PlaybackHarness h(120, 0, "02:00");
    h.track->SliderSecWidth = 117;
    h.controls.Slider1_MouseMove(5000.0f);
    EXPECT_EQ(h.HoverSec, 0);
    EXPECT_EQ(h.view.toolTip, "Process Bar");
}

TEST(PlaybackControls, ClickSeeksToTheLastHoverAndWhilePausedWritesTheTimeText) {
    PlaybackHarness h(120, 120, "02:00");
    h.track->SliderSecWidth = 117;
    h.view.sliderMax = 120;

    // Stopped, no hover yet: to 0.
    h.controls.Slider1_Click();
    EXPECT_EQ(h.player.calls, Calls{"Seek 0"});

    h.controls.Btn_play_Click();
    h.controls.Btn_pause_Click();
    h.controls.Slider1_MouseMove(5000.0f);
    h.player.calls.clear();
    h.controls.Slider1_Click();
    EXPECT_EQ(h.view.sliderValue, 42);
    EXPECT_EQ(h.view.selLength, 42);
    EXPECT_EQ(h.player.calls, Calls{"Seek 42"});
    EXPECT_EQ(h.view.timeText, "00:42/02:00");

    // A hover left of the bar: the bar stays at 0 and the player seeks to 0.
    h.controls.Slider1_MouseMove(-400.0f);
    h.player.calls.clear();
    h.controls.Slider1_Click();
    EXPECT_EQ(h.view.sliderValue, 0);
    EXPECT_EQ(h.player.calls, Calls{"Seek 0"});

    // Stopped: the hover of the last move while paused still counts.
    h.controls.Slider1_MouseMove(5000.0f);
    h.controls.Btn_stop_Click();
    h.controls.Slider1_MouseMove(9000.0f); // ignored
    h.player.calls.clear();
    h.view.timeText = "x";
    h.controls.Slider1_Click();
    EXPECT_EQ(h.player.calls, Calls{"Seek 42"});
    EXPECT_EQ(h.view.timeText, "x");
}

} // namespace
} // namespace vireo
