/*
 * Tick handlers that change the shared MapState and call the host. The start-delay tick counts
 * StartMapDelay down to zero, then switches its timer off and writes the first page at (0,0). The
 * readiness tick sets both flags. The deferred refresh runs only when the map is ready, a refresh
 * is requested, and writes outnumber refreshes.
 */
#include "map/MapTimers.h"

#include "base/Int16.h"

namespace vireo {

MapTimers::MapTimers(MapState& state, MapTimerHost& host) : state_(state), host_(host) {}

void MapTimers::StartDelayTick() {
    if (state_.StartMapDelay > 0) {
        state_.StartMapDelay = WrapAdd16(state_.StartMapDelay, -1);
        return;
    }
    host_.SetStartDelayEnabled(false);
    host_.Print_googleMap({&kStartPoint, 1}, kStartPoint);
}

void MapTimers::ReadinessTick() {
    state_.MapReachable = true;
    state_.MapReady = true;
}

void MapTimers::DeferredRefreshTick() {
    if (!(state_.MapReady && state_.MapDeferredRefresh &&
          state_.PageWriteCount > state_.PageRefreshCount))
        return;
    state_.PageRefreshCount = WrapAdd16(state_.PageRefreshCount, 1);
    // MapIdle is false only around Refresh2, and the request is cleared after the refresh.
    state_.MapIdle = false;
    static_cast<void>(host_.Busy()); // read as before; the value is not used
    host_.Refresh2();
    state_.MapIdle = true;
    state_.MapDeferredRefresh = false;
}

} // namespace vireo
