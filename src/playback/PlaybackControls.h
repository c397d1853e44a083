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

// The second under the pointer at `x` twips from the position bar's left edge: the
// value whose handle centre stands nearest to x, when the centre travels
// from `trackStart` over `trackSpan` twips for 0 to `sliderSeconds`. Within
// 0 and `sliderSeconds`; 0 when there is no recording or no track.
std::int16_t SecondUnderPointer(float x, float trackStart, float trackSpan,
                                std::int16_t sliderSeconds);

class PlaybackControls {
public:
    PlaybackControls(PlaybackVariables variables, MoviePlayer& player, PlaybackView& view);

    // The Play, Pause and Stop buttons' clicks. Pause while paused plays on.
    void Play();
    void Pause();
    void Stop();
    // The player's end of playback: back to the start of the recording,
    // the player at rest on its first frame and the state stopped. Acts
    // only in the last two seconds of the recording (or later); the player
    // may signal its end at other moments too.
    void RewindAtEnd();
    // The pointer moving over the position bar, x in twips from the bar's
    // left edge: the second under the pointer becomes the hover second and,
    // once a recording is loaded, the bar's tip, in every play state (a
    // click seeks in every state too).
    void HoverAt(float x);
    // A click on the position bar: seeks to the hover second; the window
    // reports the click's own position as a move first, so it is the
    // second under the pointer. While paused or stopped the time text
    // follows at once (the read-out follows with the player's report of the
    // new position).
    void SeekToHover();

    // The keyboard's ways to the same seek: `seconds` from the bar's
    // position (clamped to the recording), and to the start.
    void SeekBy(int seconds);
    void SeekToStart();

private:
    // The click's seek, to `second` clamped to the recording.
    void SeekToSecond(int second);

    PlaybackVariables v_;
    MoviePlayer& player_;
    PlaybackView& view_;
};

} // namespace vireo
