/*
 * Tests the three map timer ticks against a fake host that logs each side effect in order and
 * models Timer1 as a flag. StartDelayTick counts down the shared MapState's StartMapDelay and,
 * once it runs out, turns Timer1 off and then prints the start-up page. ReadinessTick sets
 * MapReady and MapReachable on every tick. DeferredRefreshTick refreshes the page only when the
 * state's flags and counters call for it, and those same fields record that it did.
 */
#include "map/MapTimers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

// Records the side effects in order, and ticks Timer1 only while enabled, as
// a real timer would.
class FakeHost : public MapTimerHost {
public:
    void SetStartDelayEnabled(bool enabled) override {
        timer1 = enabled;
        log.push_back(enabled ? "timer1 on" : "timer1 off");
    }
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) override {
        std::string entry = "print";
        for (const GeoPoint& p : route)
            entry += " (" + std::to_string(p.lat) + "," + std::to_string(p.lon) + ")";
        log.push_back(entry + " marker (" + std::to_string(marker.lat) + "," +
                      std::to_string(marker.lon) + ")");
        return true;
    }
    bool Busy() override {
        log.push_back("busy");
        return false;
    }
    void Refresh2() override {
        // watched lets the fake see MapIdle while the refresh runs; the expected "refresh while
        // busy" shows MapIdle is false during Refresh2.
        log.push_back(watched && !watched->MapIdle ? "refresh while busy" : "refresh");
    }
    bool timer1 = true;
    const MapState* watched = nullptr;
    std::vector<std::string> log;
};

TEST(MapTimers, StartDelayTickWritesTheStartUpPageOnItsTwentyFirstTickAndStops) {
    MapState state;
    FakeHost host;
    MapTimers timers(state, host);
    state.StartMapDelay = MapTimers::kStartMapDelay;
    int ticks = 0;
    // The cap of 100 ends the test if the tick never turns Timer1 off; the expected 21 means ticks
    // 1 to 20 only count down.
    for (; host.timer1 && ticks < 100; ++ticks) {
        timers.StartDelayTick();
        if (ticks < 20) {
            EXPECT_TRUE(host.log.empty()) << "tick " << ticks + 1;
        }
    }
    EXPECT_EQ(ticks, 21);
    EXPECT_EQ(state.StartMapDelay, 0);
    // Timer1 goes off before the print, and the page has an empty route and a marker at 0,0.
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "timer1 off", "print (0.000000,0.000000) marker (0.000000,0.000000)"}));
}

TEST(MapTimers, ReadinessTickMakesTheMapReadyAndReachableEveryTick) {
    MapState state;
    FakeHost host;
    MapTimers timers(state, host);
    timers.ReadinessTick();
    EXPECT_TRUE(state.MapReady && state.MapReachable);
    state.MapReady = false; // as the loader does
    timers.ReadinessTick();
    EXPECT_TRUE(state.MapReady);
    EXPECT_TRUE(host.log.empty());
}

TEST(MapTimers, DeferredRefreshTickRefreshesOnlyWhenReadyDeferredAndBehind) {
    struct Case {
        bool ready, deferred;
        std::int16_t written, refreshed;
        bool refreshes;
    };
    // A refresh needs ready, deferred, and a write count above the refresh count; each other row
    // lacks one of the three.
    const Case cases[] = {
        {true, false, 5, 0, false}, // the state the program is always in
        {false, true, 5, 0, false},     {true, true, 3, 3, false},
        {true, true, -32768, 0, false}, // a wrapped write count compares as negative
        {true, true, 1, 0, true},
    };
    for (const auto& c : cases) {
        MapState state;
        state.MapReady = c.ready;
        state.MapDeferredRefresh = c.deferred;
        state.PageWriteCount = c.written;
        state.PageRefreshCount = c.refreshed;
        FakeHost host;
        host.watched = &state;
        MapTimers timers(state, host);
        timers.DeferredRefreshTick();
        if (c.refreshes) {
            // Busy is asked before Refresh2, and the refresh count then rises by one.
            EXPECT_EQ(host.log, (std::vector<std::string>{"busy", "refresh while busy"}));
            EXPECT_EQ(state.PageRefreshCount, c.refreshed + 1);
            EXPECT_FALSE(state.MapDeferredRefresh);
            // A second tick finds nothing to do: the flag was cleared.
            timers.DeferredRefreshTick();
            EXPECT_EQ(host.log.size(), 2u);
        } else {
            EXPECT_TRUE(host.log.empty());
            EXPECT_EQ(state.PageRefreshCount, c.refreshed);
            EXPECT_EQ(state.MapDeferredRefresh, c.deferred);
        }
        // MapIdle is true again after every tick, whether or not it refreshed.
        EXPECT_TRUE(state.MapIdle);
    }
}

} // namespace
} // namespace vireo
