#include "playback/SynchronizedReadout.h"

#include "base/Int16.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "playback/ReadoutText.h"
#include "track/MapTrack.h"

#include <climits>
#include <cmath>

namespace vireo {

std::int16_t PositionSecond(double position) {
    if (!(position > 0.0))
        return 0;
    return ClampToInt16(WholeSecond(position));
}

int PositionSliderValue(double position) {
    if (std::isnan(position))
        return 0;
    const double rounded = RoundHalfEven(position);
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

SynchronizedReadout::SynchronizedReadout(PlaybackVariables variables, PlaybackView& view)
    : v_(variables), view_(view) {}

void SynchronizedReadout::FollowPosition(double position) {
    TrackStore& track = v_.Track;
    track.CurSec = PositionSecond(position);

    // The bar rounds the position; what it keeps (within 0 and the
    // recording's length) is the second the time text shows.
    view_.SetSliderValue(PositionSliderValue(position));
    int shown = view_.SliderValue();
    if (shown < 0)
        shown = 0;
    view_.SetTimeText(Format_PlayTime(shown, track.RecTotalText));
    if (shown > 0) {
        view_.SetSliderValue(shown);
        view_.SetSliderSelLength(view_.SliderValue());
        // The tip belongs to the hover while the pointer rests on the bar.
        if (!view_.PointerOnSlider())
            view_.SetSliderToolTip(view_.TimeText());
    } else {
        view_.SetSliderValue(0);
    }

    view_.Draw_ChartGrid();

    // A new second within the recording.
    const int second = track.CurSec;
    if (second > track.RecSeconds || second == track.LastReadoutSec)
        return;

    // Past the store's last slot there is nothing to show: the read-out says
    // so instead of going on showing the last second it had. The trace and
    // the map stay where the track ends.
    if (!IsSlot(second)) {
        view_.SetGSensorTexts("", "", "");
        if (track.GpsCount > 0)
            view_.Show_GpsReadout(second, "");
        track.LastReadoutSec = track.CurSec;
        return;
    }

    const char separator = UserDecimalSeparator();
    view_.SetGSensorTexts(GSensorReadout(track.GsX[second], separator),
                          GSensorReadout(track.GsY[second], separator),
                          GSensorReadout(track.GsZ[second], separator));

    if (track.GpsCount > 0 && track.MapHasTrack) {
        view_.Show_GpsReadout(second, "");
        view_.Draw_SpeedTrace(ChartTraceForm::Playback);
        track.MapTrack.clear();
        if (second != v_.MapTrackSec && !v_.Map.MapDeferredRefresh) {
            v_.MapTrackSec = static_cast<std::int16_t>(second);
            BuildMapTrack(track, second, track.MapTrack);
            view_.Print_googleMap(track.MapTrack, track.Position[second]);
            view_.LetEventsRun();
            if (v_.Map.MapReady && track.MapHasTrack && v_.Map.MapIdle)
                view_.Refresh2();
        }
    }

    // The events let run above may have run this handler again for a later
    // report; the second last shown is then the current one.
    track.LastReadoutSec = track.CurSec;
}

} // namespace vireo
