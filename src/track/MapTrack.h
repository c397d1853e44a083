#pragma once
// The route the map draws: the positions of slots 0 to n, in order, as
// numbers. The loader builds it over the stored records, the readout over
// the seconds played so far; the map page writes it as its script's text.

#include "base/GeoPoint.h"
#include "track/TrackStore.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vireo {

struct MapTrackResult {
    int LastSlot = 0;      // slot of the last appended point, 0 when none was
    bool HasPoint = false; // at least one point was appended
};

// Calls onPoint(slot) for each slot firstSlot..lastSlot (clamped to
// 0..3000; none when lastSlot is negative) that the map track takes: slots
// whose GpsLat or GpsLon is "0.000000" are skipped, and so is a slot equal
// to the last point taken. The texts decide (what the read-out and the page
// show): two seconds whose positions differ below the texts' six decimals
// are one point.
template <class OnPoint>
void ForEachMapTrackPoint(const TrackStore& store, int firstSlot, int lastSlot, OnPoint&& onPoint) {
    const int last = lastSlot < LastSlot ? lastSlot : LastSlot;
    std::string_view previousLat;
    std::string_view previousLon;
    for (int s = firstSlot > 0 ? firstSlot : 0; s <= last; ++s) {
        const std::string& lat = store.GpsLat.Unchecked(s);
        const std::string& lon = store.GpsLon.Unchecked(s);
        if (lat == "0.000000" || lon == "0.000000")
            continue;
        if (lat == previousLat && lon == previousLon)
            continue;
        previousLat = lat;
        previousLon = lon;
        onPoint(s);
    }
}

// The same over slots 0..lastSlot.
template <class OnPoint>
void ForEachMapTrackPoint(const TrackStore& store, int lastSlot, OnPoint&& onPoint) {
    ForEachMapTrackPoint(store, 0, lastSlot, std::forward<OnPoint>(onPoint));
}

// A second of a recording's line on the map and its place.
struct RoutePlace {
    int Second = 0;
    GeoPoint Place;
    bool operator==(const RoutePlace&) const = default;
};

// The positions of slots 0..lastSlot (clamped to 3000) that are places,
// with their seconds: a recording's line among the rest of its drive.
// Slots without a position (both coordinates "0.000000") are left out;
// repeats are kept.
std::vector<RoutePlace> DriveLinePart(const TrackStore& store, int lastSlot);

// Puts the positions of the map track over slots 0..lastSlot into `track`,
// reusing its storage (pass the store's MapTrack). Whether each is a place
// the map can draw is the map's to decide (IsPlace).
MapTrackResult BuildMapTrack(const TrackStore& store, int lastSlot, std::vector<GeoPoint>& track);

} // namespace vireo
