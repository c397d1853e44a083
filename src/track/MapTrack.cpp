#include "track/MapTrack.h"

namespace vireo {

MapTrackResult BuildMapTrack(const TrackStore& store, int lastSlot, std::string& track) {
    MapTrackResult result;
    track.clear();
    ForEachMapTrackPoint(store, lastSlot, [&](int slot) {
        track.append("new google.maps.LatLng(");
        track.append(store.GpsLat.Unchecked(slot));
        track.push_back(',');
        track.append(store.GpsLon.Unchecked(slot));
        track.append("),\r\n");
        result.LastSlot = slot;
        result.HasPoint = true;
    });
    if (track.size() > 3)
        track.resize(track.size() - 3); // the last item has no separator
    return result;
}

} // namespace vireo
