#pragma once
// The play state and its transitions: the Play, Pause and Stop buttons, the
// player's end-of-playback event, and the position bar's hover time and
// click-to-seek. The buttons are never disabled; every click runs its
// handler, whether or not a recording is loaded.

#include "playback/MoviePlayer.h"
#include "playback/PlaybackVariables.h"
#include "playback/PlaybackView.h"

#include <cstdint>

namespace vireo {

// The second under the pointer at `x` twips from Slider1's left edge: x
// divided by the twips per second, cut, at most `sliderSeconds`, without a
// lower limit. When the bar is narrower in twips than the recording has
// seconds (SliderSecWidth 0, or before any load), the exact width per second
// (bar width / seconds) is used instead, so the hover never divides by zero.
std::int16_t HoverSecond(float x, std::int16_t sliderSecWidth, std::int16_t sliderSeconds,
                         float sliderWidthTwips);

class PlaybackControls {
public:
    PlaybackControls(PlaybackVariables variables, MoviePlayer& player, PlaybackView& view);

    void Btn_play_Click();
    void Btn_pause_Click();
    void Btn_stop_Click();
    // Acts only in the last two seconds of the recording (or later); the
    // player may signal its end at other moments too.
    void picture1_PlaybackEnded();
    // x in twips from the bar's left edge; only while playing or paused.
    void Slider1_MouseMove(float x);
    // Seeks to the second of the last hover. A negative hover second (a
    // drag left of the bar) puts the bar at 0 and seeks to 0: the bar keeps
    // its value within its range and the player gets that value.
    void Slider1_Click();

private:
    PlaybackVariables v_;
    MoviePlayer& player_;
    PlaybackView& view_;
};

} // namespace vireo
