#pragma once
// The tick handlers of the map's three timers. The timers themselves, the
// page writer and the browser belong to the main window; they are reached
// through MapTimerHost so the ticks can be tested without Qt.

#include "base/GeoPoint.h"
#include "map/MapState.h"

#include <span>

namespace vireo {

class MapTimerHost {
public:
    virtual ~MapTimerHost() = default;
    // Switches the start-up delay's timer on or off.
    virtual void SetStartDelayEnabled(bool enabled) = 0;
    virtual bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) = 0;
    virtual bool Busy() = 0;
    virtual void Refresh2() = 0;
};

class MapTimers {
public:
    // The timers' intervals: start-up delay, readiness, deferred refresh.
    static constexpr int kStartDelayIntervalMs = 100;
    static constexpr int kReadinessIntervalMs = 1000;
    static constexpr int kDeferredRefreshIntervalMs = 1000;
    static constexpr std::int16_t kStartMapDelay = 20;
    // The first page: a one-point route at latitude 0, longitude 0, the
    // marker there too.
    static constexpr GeoPoint kStartPoint{0.0, 0.0};

    MapTimers(MapState& state, MapTimerHost& host);

    // One tick of each timer, as the window's timer handlers pass it on.
    // Start-up delay: counts StartMapDelay down, then switches itself off and
    // writes the first page.
    void StartDelayTick();
    // MapReachable and MapReady become true on every tick.
    void ReadinessTick();
    // The deferred refresh. Nothing sets MapDeferredRefresh today, so it does
    // nothing, but it is kept as the playback controls switch it.
    void DeferredRefreshTick();

private:
    MapState& state_;
    MapTimerHost& host_;
};

} // namespace vireo
