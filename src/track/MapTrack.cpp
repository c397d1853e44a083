#include "track/MapTrack.h"

#include <cmath>

namespace vireo {

namespace {

// A coordinate whose text is "0.000000": the reader's number for no
// position is +0 (-0 stands for "-0.000000").
bool IsNoPosition(double degrees) {
    return degrees == 0.0 && !std::signbit(degrees);
}

} // namespace

MapTrackResult BuildMapTrack(const TrackStore& store, int lastSlot, std::vector<GeoPoint>& track) {
    MapTrackResult result;
    track.clear();
    ForEachMapTrackPoint(store, lastSlot, [&](int slot) {
        track.push_back(store.Position.Unchecked(slot));
        result.LastSlot = slot;
        result.HasPoint = true;
    });
    return result;
}

std::vector<RoutePlace> DriveLinePart(const TrackStore& store, int lastSlot) {
    std::vector<RoutePlace> part;
    const int last = lastSlot < LastSlot ? lastSlot : LastSlot;
    for (int s = 0; s <= last; ++s) {
        const GeoPoint& p = store.Position.Unchecked(s);
        if (IsNoPosition(p.lat) && IsNoPosition(p.lon))
            continue;
        if (!IsPlace(p))
            continue; // a crafted coordinate is no place on the earth
        part.push_back({s, p});
    }
    return part;
}

} // namespace vireo
