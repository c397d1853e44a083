// The play state machine (Play, Pause, Stop, the end of playback) and the
// position bar's hover time and click-to-seek, against the fake player.
#include "PlaybackHarness.h"

#include "playback/ReadoutText.h"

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
    h.controls.Play();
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
        h.controls.Play();
        EXPECT_EQ(h.PlayState, 1);
        EXPECT_FALSE(h.view.timer4);
        EXPECT_TRUE(h.view.calls.empty());
    }
}

TEST(PlaybackControls, PauseTogglesAndDoesNothingWhileStopped) {
    PlaybackHarness h;
    h.map.MapReady = false;
    h.controls.Pause();
    EXPECT_EQ(h.PlayState, 0);
    EXPECT_TRUE(h.player.calls.empty());
    EXPECT_TRUE(h.view.calls.empty());

    h.controls.Play();
    h.player.calls.clear();
    h.controls.Pause();
    EXPECT_EQ(h.PlayState, 2);
    EXPECT_EQ(h.player.calls, Calls{"Pause"});
    EXPECT_FALSE(h.view.timer4);
    h.controls.Pause();
    EXPECT_EQ(h.PlayState, 1);
    EXPECT_EQ(h.player.calls, (Calls{"Pause", "Play"}));
    EXPECT_TRUE(h.view.timer4); // even though the map is not ready
}

TEST(PlaybackControls, StopRewindsAndShowsTheStartOfTheDrive) {
    PlaybackHarness h;
    h.controls.Play();
    h.player.SendPositionChanged(20.3);
    h.view.calls.clear();
    h.view.pages.clear();
    h.player.calls.clear();
    h.controls.Stop();

    EXPECT_EQ(h.PlayState, 0);
    EXPECT_EQ(h.player.calls, Calls{"Stop"});
    EXPECT_EQ(h.view.sliderValue, 0);
    EXPECT_EQ(h.view.selLength, 0);
    EXPECT_EQ(h.track->CurSec, 0);
    EXPECT_EQ(h.view.calls, (Calls{"Cursor home", "Print_googleMap", "Show_GpsReadout 0 ':'",
                                   "Draw_StopChart", "Cursor home"}));
    ASSERT_EQ(h.view.pages.size(), 1u);
    EXPECT_EQ(h.view.pages[0].route, (std::vector<GeoPoint>{{25.0500001, 121.5000001}}));
    EXPECT_EQ(h.view.pages[0].marker, (GeoPoint{25.0500001, 121.5000001}));
    // Stop leaves these alone.
    EXPECT_EQ(h.track->LastReadoutSec, 20);
    EXPECT_EQ(h.MapTrackSec, 20);
    EXPECT_TRUE(h.view.timer4);

    // Without a route: the player and the bar only.
    PlaybackHarness bare(60, 0);
    bare.controls.Stop();
    EXPECT_EQ(bare.player.calls, Calls{"Stop"});
    EXPECT_EQ(bare.view.calls, (Calls{"Cursor home", "Cursor home"}));
}

TEST(PlaybackControls, EndNearTheEndReturnsToTheStartAndRests) {
    PlaybackHarness h;
    h.controls.Play();
    h.player.SendPositionChanged(58.4);
    h.player.calls.clear();
    h.view.calls.clear();
    h.player.SendPlaybackEnded();

    EXPECT_EQ(h.player.calls, Calls{"Seek 0"}); // no Stop
    EXPECT_TRUE(h.PlayEnded);
    // The player rests on the first frame: stopped, so Play plays.
    EXPECT_EQ(h.PlayState, 0);
    EXPECT_EQ(h.track->CurSec, 0);
    EXPECT_EQ(h.view.sliderValue, 0);
    EXPECT_EQ(h.view.selLength, 0);
    EXPECT_EQ(h.view.calls, (Calls{"Cursor home", "Print_googleMap", "Show_GpsReadout 0 ':'",
                                   "Draw_StopChart", "Cursor home"}));

    // A Stop now leaves the player alone, and Pause does nothing ...
    h.player.calls.clear();
    h.controls.Stop();
    h.controls.Pause();
    EXPECT_TRUE(h.player.calls.empty());
    EXPECT_EQ(h.PlayState, 0);
    // ... but after Play it stops again.
    h.controls.Play();
    EXPECT_FALSE(h.PlayEnded);
    h.controls.Stop();
    EXPECT_EQ(h.player.calls.back(), "Stop");
    EXPECT_EQ(h.PlayState, 0);
}

TEST(PlaybackControls, EndWhilePausedOrStoppedRestsToo) {
    for (const std::int16_t state : {std::int16_t{0}, std::int16_t{2}}) {
        PlaybackHarness h;
        h.PlayState = state;
        h.track->CurSec = 59;
        h.controls.RewindAtEnd();
        EXPECT_TRUE(h.PlayEnded);
        EXPECT_EQ(h.PlayState, 0);
    }
}

TEST(PlaybackControls, AnEarlyEndSignalDoesNothing) {
    for (const double at : {57.9, 30.0}) {
        PlaybackHarness h;
        h.controls.Play();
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

// The second under the pointer, on a bar whose handle centre travels from
// 165 twips over 14200 twips (a 14530-twip bar with an 11-pixel handle).
struct PointerCase {
    int seconds;
    float x;
    int expected;
};

TEST(SecondUnderPointer, TheSecondWhoseHandleCentreIsNearestThePointer) {
    const PointerCase cases[] = {
        {1000, 165.0f + 7100.0f, 500},   // the middle of a 1000 s drive
        {1000, 165.0f + 3550.0f, 250},   // a quarter
        {1000, 165.0f + 10650.0f, 750},  // three quarters
        {3000, 165.0f + 11360.0f, 2400}, // 80 % of a long drive, not its end
        {3000, 165.0f + 14200.0f, 3000}, // the handle's last place
        {120, 165.0f + 4970.0f, 42},     // 42.0 s
        {120, 165.0f + 5000.0f, 42},     // 42.25 s, to the nearest
        {120, 20000.0f, 120},            // right of the track
        {120, 100.0f, 0},                // left of the first place
        {120, -400.0f, 0},               // dragged left of the bar
        {0, 5000.0f, 0},                 // nothing loaded
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s at " << c.x);
        EXPECT_EQ(SecondUnderPointer(c.x, 165.0f, 14200.0f, static_cast<std::int16_t>(c.seconds)),
                  c.expected);
    }
    EXPECT_EQ(SecondUnderPointer(300.0f, 0.0f, 0.0f, 120), 0); // a bar without width
}

TEST(PlaybackControls, HoverShowsTheSecondUnderThePointerInEveryState) {
    for (const std::int16_t state : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
        PlaybackHarness h(120, 0, "02:00");
        h.view.trackStart = 165.0f;
        h.view.trackSpan = 14200.0f;
        h.PlayState = state;
        h.controls.HoverAt(165.0f + 4970.0f);
        EXPECT_EQ(h.HoverSec, 42);
        EXPECT_EQ(h.view.toolTip, "00:42/02:00");
        // At the very start the tip says so too.
        h.controls.HoverAt(50.0f);
        EXPECT_EQ(h.view.toolTip, "00:00/02:00");
    }
    // Nothing loaded: the tip keeps its name.
    PlaybackHarness none(0, 0, "");
    none.controls.HoverAt(5000.0f);
    EXPECT_EQ(none.view.toolTip, "Process Bar");
}

TEST(PlaybackControls, ClickSeeksToTheSecondUnderThePointerInEveryState) {
    PlaybackHarness h(120, 120, "02:00");
    h.view.sliderMax = 120;
    h.view.trackStart = 165.0f;
    h.view.trackSpan = 14200.0f;

    // Stopped, before the first Play: seeks there; the time text and,
    // with the player's report, the read-out follow.
    h.view.timeText = "x";
    h.controls.HoverAt(165.0f + 4970.0f);
    h.controls.SeekToHover();
    EXPECT_EQ(h.player.calls, Calls{"Seek 42"});
    EXPECT_EQ(h.view.sliderValue, 42);
    EXPECT_EQ(h.view.selLength, 42);
    EXPECT_EQ(h.view.timeText, "00:42/02:00");
    h.player.SendPositionChanged(42.0);
    EXPECT_EQ(h.view.calls.front(), "Show_GpsReadout 42 ''");

    // Paused: the same, the time text at once.
    h.controls.Play();
    h.controls.Pause();
    h.player.calls.clear();
    h.controls.HoverAt(165.0f + 11833.0f); // 100 s
    h.controls.SeekToHover();
    EXPECT_EQ(h.player.calls, Calls{"Seek 100"});
    EXPECT_EQ(h.view.timeText, "01:40/02:00");

    // Playing: the next report moves the time text.
    h.controls.Pause();
    h.view.timeText = "y";
    h.controls.HoverAt(165.0f);
    h.controls.SeekToHover();
    EXPECT_EQ(h.player.calls.back(), "Seek 0");
    EXPECT_EQ(h.view.timeText, "y");
}

TEST(PlaybackControls, KeySeeksGoFromTheBarsPositionThroughTheClickAndStayInTheRecording) {
    struct KeyCase {
        int from;
        int by; // 0: Home
        int expected;
    };
    const KeyCase cases[] = {{40, 5, 45}, {40, -5, 35}, {3, -5, 0}, {118, 5, 120}, {77, 0, 0}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " by " << c.by);
        PlaybackHarness h(120, 120, "02:00");
        h.PlayState = 2;
        h.view.sliderValue = c.from;
        if (c.by == 0)
            h.controls.SeekToStart();
        else
            h.controls.SeekBy(c.by);
        EXPECT_EQ(h.player.calls, Calls{"Seek " + std::to_string(c.expected)});
        EXPECT_EQ(h.view.sliderValue, c.expected);
        EXPECT_EQ(h.view.selLength, c.expected);
        EXPECT_EQ(h.HoverSec, c.expected);
        EXPECT_EQ(h.view.timeText, Format_PlayTime(c.expected, "02:00"));
    }
}

} // namespace
} // namespace vireo
