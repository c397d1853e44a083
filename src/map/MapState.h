#pragma once
// The map's flags and counters, kept by the main window and shared by the
// page writer, the timers, the loader, the playback controls and the readout.

#include <cstdint>

namespace vireo {

struct MapState {
    bool MapReady = false;     // browser refreshes allowed
    bool MapReachable = false; // the start-up probe's answer; the readiness tick makes it true
    bool MapIdle = true;       // false only inside the deferred refresh
    bool MapDeferredRefresh = false;
    std::int16_t PageWriteCount = 0;   // every page write, wraps in 16 bits
    std::int16_t PageRefreshCount = 0; // refreshes done by the deferred refresh
    std::int16_t StartMapDelay = 0;    // start-delay ticks still to wait for the first page
};

} // namespace vireo
