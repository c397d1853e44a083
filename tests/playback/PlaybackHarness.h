#pragma once
// The window's playback variables, a fake player and a recording view around
// one loaded drive, with the read-out and the controls wired as the window
// wires them.

#include "playback/FakeMoviePlayer.h"
#include "playback/PlaybackControls.h"
#include "playback/SynchronizedReadout.h"

#include "RecordingPlaybackView.h"
#include "TestDrive.h"

#include <memory>
#include <string>

namespace vireo::test {

struct PlaybackHarness {
    explicit PlaybackHarness(int recSeconds = 60, int gpsCount = 60,
                             const std::string& total = "01:00")
        : track(MakeDrive(recSeconds, gpsCount, total)) {
        view.sliderMax = recSeconds;
        map.MapReady = true;
        map.MapIdle = true;
        // As the loader leaves it: slot 0 shown before.
        track->LastReadoutSec = 0;
        player.SetPositionChangedHandler(
            [this](double position, const std::string&) { readout.FollowPosition(position); });
        player.SetPlaybackEndedHandler([this] { controls.RewindAtEnd(); });
    }

    std::unique_ptr<TrackStore> track;
    MapState map;
    std::int16_t PlayState = 0;
    bool PlayEnded = false;
    std::int16_t MapTrackSec = 0;
    std::int16_t HoverSec = 0;
    std::string HoverText;
    PlaybackVariables variables{*track,      map,      PlayState, PlayEnded,
                                MapTrackSec, HoverSec, HoverText};
    FakeMoviePlayer player;
    RecordingPlaybackView view;
    SynchronizedReadout readout{variables, view};
    PlaybackControls controls{variables, player, view};
};

} // namespace vireo::test
