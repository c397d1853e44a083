#pragma once
// Follows the playback position: turns each position report of the player into
// the current second and keeps the position bar, its time text, the chart,
// the read-out labels and the map page in step with it. The time text, the
// bar and the grid follow every report; labels, trace and map only a new
// second.

#include "playback/PlaybackVariables.h"
#include "playback/PlaybackView.h"

#include <string>

namespace vireo {

// CurSec for a reported position: its whole second, never below 0 (NaN
// reads as 0), at most 32767.
std::int16_t PositionSecond(double position);

// The position bar's value for a reported position: rounded half to even, within the
// range of int (NaN reads as 0).
int PositionSliderValue(double position);

class SynchronizedReadout {
public:
    SynchronizedReadout(PlaybackVariables variables, PlaybackView& view);

    // Each position the player reports (in seconds from the start of the
    // video).
    //
    // A second past the track's last slot (3000) has no slot in the store:
    // the read-out shows its "no data" placeholders (MakeGpsReadout of a
    // second outside the slots) and empty G-sensor values, while the trace
    // and map keep showing the track up to its end and the time text, bar
    // and grid still follow.
    void FollowPosition(double position);

private:
    PlaybackVariables v_;
    PlaybackView& view_;
};

} // namespace vireo
