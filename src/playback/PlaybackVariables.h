#pragma once
// The main window's variables that the playback controls and the read-out
// read and write. The window owns them; the handlers hold references.

#include "map/MapState.h"
#include "track/TrackStore.h"

#include <cstdint>
#include <string>

namespace vireo {

// PlayState values.
inline constexpr std::int16_t kStopped = 0;
inline constexpr std::int16_t kPlaying = 1;
inline constexpr std::int16_t kPaused = 2;

struct PlaybackVariables {
    TrackStore& Track;
    MapState& Map;
    std::int16_t& PlayState;   // kStopped, kPlaying, kPaused
    bool& PlayEnded;           // from an end of playback until the next Play or load
    std::int16_t& MapTrackSec; // second whose route the map page shows
    std::int16_t& HoverSec;    // second under the pointer on the position bar
    std::string& HoverText;    // Format_PlayTime of it
};

} // namespace vireo
