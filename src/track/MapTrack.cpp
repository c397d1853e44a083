#include "track/MapTrack.h"

namespace vireo {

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

} // namespace vireo
