/*
 * Turns button clicks, the player's end-of-playback event and pointer moves over the position bar
 * into player calls, view updates and writes to the window's shared variables. Play, Pause and
 * Stop move PlayState among stopped, playing and paused, and switch the map's deferred-refresh
 * timer to match. RewindAtEnd sets PlayEnded before it calls Stop, so Stop leaves the player and
 * the bar to it. HoverAt and SeekToSecond fill HoverSec and HoverText, and SeekToHover seeks to
 * them, so a click's seek needs the hover set first.
 */
#include "playback/PlaybackControls.h"

#include "base/Int16.h"
#include "base/Rounding.h"
#include "playback/ReadoutText.h"

namespace vireo {

namespace {

// Before every Play, as the player expects (16-bit integers, in this order).
constexpr int kPlaySettings[][2] = {{18, -1}, {19, -1}, {15, 1}};

// A second that CurSec does not take while a shorter recording plays, so
// the first new second after Play rebuilds the map track.
constexpr std::int16_t kMapTrackSecAfterPlay = 1000;

} // namespace

std::int16_t SecondUnderPointer(float x, float trackStart, float trackSpan,
                                std::int16_t sliderSeconds) {
    // With no whole second or a span that is zero, negative or NaN there is nothing to divide by,
    // so the answer is 0.
    if (sliderSeconds < 1 || !(trackSpan > 0.0f))
        return 0;
    // Example: trackStart 100, span 1000, 60 seconds, x 600 gives 500 / 1000 x 60 = 30.
    const double at = (static_cast<double>(x) - trackStart) / trackSpan * sliderSeconds;
    // A pointer left of the track start, or a NaN result, reads as second 0.
    if (!(at > 0.0))
        return 0;
    const double second = RoundHalfEven(at);
    // Half seconds go to the even neighbour (12.5 gives 12); a pointer past the track's end gives
    // sliderSeconds.
    return second >= sliderSeconds ? sliderSeconds : static_cast<std::int16_t>(second);
}

PlaybackControls::PlaybackControls(PlaybackVariables variables, MoviePlayer& player,
                                   PlaybackView& view)
    : v_(variables), player_(player), view_(view) {}

void PlaybackControls::Play() {
    // The settings go to the player on every Play, in table order.
    for (const auto& [id, value] : kPlaySettings)
        player_.SetSetting(id, value);
    v_.PlayState = kPlaying;
    player_.Play();
    // Map counters and the deferred flag start afresh with each Play.
    v_.Map.PageWriteCount = 0;
    v_.Map.PageRefreshCount = 0;
    v_.Map.MapDeferredRefresh = false;
    v_.MapTrackSec = kMapTrackSecAfterPlay;
    v_.PlayEnded = false;
    // The map's timer only runs when the map page is ready and holds a track.
    if (v_.Map.MapReady && v_.Track.MapHasTrack)
        view_.SetDeferredRefreshEnabled(true);
}

void PlaybackControls::Pause() {
    // From stopped, Pause does nothing.
    if (v_.PlayState == kPlaying) {
        player_.Pause();
        view_.SetDeferredRefreshEnabled(false);
        v_.PlayState = kPaused;
    } else if (v_.PlayState == kPaused) {
        player_.Play();
        v_.PlayState = kPlaying;
        view_.SetDeferredRefreshEnabled(true);
    }
}

void PlaybackControls::Stop() {
    TrackStore& track = v_.Track;
    // After an end of playback, RewindAtEnd has already sought to 0 and reset the bar.
    if (!v_.PlayEnded) {
        v_.PlayState = kStopped;
        player_.Stop();
        view_.SetSliderValue(0);
        // The selection takes the value the bar kept, not the one set.
        view_.SetSliderSelLength(view_.SliderValue());
    }
    view_.MoveChartCursorHome();
    if (track.MapHasTrack) {
        // The map shows the start of the drive.
        const GeoPoint start = track.Position[0];
        // A one-point route with the marker on it.
        view_.Print_googleMap({&start, 1}, start);
        track.CurSec = 0;
        view_.Show_GpsReadout(0, ":");
        view_.Draw_StopChart();
    }
    track.CurSec = 0;
    view_.MoveChartCursorHome();
}

void PlaybackControls::RewindAtEnd() {
    // Example: with RecSeconds 60 it returns while CurSec is below 58.
    if (v_.Track.CurSec < v_.Track.RecSeconds - 2)
        return;
    player_.Seek(0);
    view_.SetSliderValue(0);
    view_.SetSliderSelLength(0);
    // Set before Stop so Stop skips its own player stop and bar reset.
    v_.PlayEnded = true;
    Stop();
    v_.Track.CurSec = 0;
    // The player rests on the first frame, paused: the state says so, so
    // that Play or Space plays from the start (and Pause does nothing).
    v_.PlayState = kStopped;
}

void PlaybackControls::HoverAt(float x) {
    const std::int16_t seconds = v_.Track.SliderSeconds;
    v_.HoverSec =
        SecondUnderPointer(x, view_.SliderTrackStartTwips(), view_.SliderTrackSpanTwips(), seconds);
    v_.HoverText = Format_PlayTime(v_.HoverSec, v_.Track.RecTotalText);
    // With no recording the tip stays untouched; HoverSec is then 0.
    if (seconds >= 1)
        view_.SetSliderToolTip(v_.HoverText);
}

void PlaybackControls::SeekToHover() {
    view_.SetSliderValue(v_.HoverSec);
    // The seek uses the value the bar kept after its own clamping.
    const int value = view_.SliderValue();
    view_.SetSliderSelLength(value);
    player_.Seek(value);
    // While playing, the player's position reports update the time text.
    if (v_.PlayState != kPlaying)
        view_.SetTimeText(v_.HoverText);
}

void PlaybackControls::SeekToSecond(int second) {
    const int last = v_.Track.SliderSeconds < 0 ? 0 : v_.Track.SliderSeconds;
    // Example: last 60 makes -5 seek to 0 and 65 to 60; a negative SliderSeconds counts as 0.
    v_.HoverSec = static_cast<std::int16_t>(second < 0 ? 0 : (second > last ? last : second));
    v_.HoverText = Format_PlayTime(v_.HoverSec, v_.Track.RecTotalText);
    SeekToHover();
}

void PlaybackControls::SeekBy(int seconds) {
    // Example: bar at 3, SeekBy(-5) asks for -2 and lands on 0.
    SeekToSecond(view_.SliderValue() + seconds);
}

void PlaybackControls::SeekToStart() {
    SeekToSecond(0);
}

} // namespace vireo
