/*
 * Builds a "vireoMap.update({...})" script call carrying route, marker, centre, reset and count.
 * The route is sent as a flat lat,lon list. The object remembers the route last sent (shown_) and
 * the point count (count_). When the new route extends that route, only the added points are sent
 * with replace false. Forget clears this memory, so the next script replaces the whole route.
 */
#include "map/MapRouteUpdate.h"

#include <algorithm>
#include <charconv>

namespace vireo {

namespace {

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    // std::to_chars writes the shortest text that reads back as the same double; 32 characters
    // hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendPoint(std::string& out, const GeoPoint* point) {
    if (!point) {
        out += "null";
        return;
    }
    out += '[';
    AppendNumber(out, point->lat);
    out += ',';
    AppendNumber(out, point->lon);
    out += ']';
}

} // namespace

std::string MapRouteUpdate::Next(std::span<const GeoPoint> route, const GeoPoint& marker,
                                 bool resetView) {
    // A route that grew since the last script: only its new points travel
    // (a drive's route has thousands).
    std::span<const GeoPoint> added = route;
    bool replace = true;
    // Appending needs a route sent before; after construction or Forget, the whole route is sent
    // with replace true.
    if (known_ && route.size() >= shown_.size() &&
        std::equal(shown_.begin(), shown_.end(), route.begin(), SameBits)) {
        added = route.subspan(shown_.size());
        replace = false;
    }

    std::string script;
    script.reserve(96 + added.size() * 40);
    script += "vireoMap.update({\"replace\":";
    script += replace ? "true" : "false";
    script += ",\"route\":[";
    // Count goes on from the last one when appending. For example, a previous count of 5 plus two
    // new places gives 7. Points that are not places are not counted.
    std::size_t count = replace ? 0 : count_;
    const GeoPoint* last = nullptr;
    for (const GeoPoint& p : added) {
        if (!IsPlace(p))
            continue;
        if (last)
            script += ',';
        AppendNumber(script, p.lat);
        script += ',';
        AppendNumber(script, p.lon);
        last = &p;
        ++count;
    }
    const GeoPoint* shownMarker = IsPlace(marker) ? &marker : nullptr;
    script += "],\"marker\":";
    AppendPoint(script, shownMarker);
    // The map follows the marker; without one it shows the route's end.
    script += ",\"centre\":";
    // When appending, last covers only the added points, so with no marker and no new places the
    // centre is null.
    AppendPoint(script, shownMarker ? shownMarker : last);
    script += ",\"reset\":";
    script += resetView ? "true" : "false";
    script += ",\"count\":";
    script += std::to_string(count);
    script += "})";

    // The memory is updated whether or not the map runs the script; Forget is how a caller drops
    // it.
    known_ = true;
    shown_.assign(route.begin(), route.end());
    count_ = count;
    return script;
}

void MapRouteUpdate::Forget() {
    known_ = false;
    shown_.clear();
    count_ = 0;
}

} // namespace vireo
