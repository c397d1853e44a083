#pragma once
// A click on the map's lines of a drive: which recording and which second
// it means. Each recording of the drive is a line through the places of its
// seconds (the loaded one's red route lies over its own line). A click
// within reach of a line picks the nearer end of the stretch of line
// nearest to it: the second whose place is nearest to the click on that
// stretch. Distances are the map's pixels (Web Mercator with 256-pixel
// tiles, as the map draws), so the reach is the same at every zoom.

#include "base/GeoPoint.h"
#include "track/MapTrack.h"

#include <optional>
#include <span>
#include <vector>

namespace vireo {

// One recording's line: its row in the list and the places of its seconds,
// in order. What is no place (IsPlace) is passed over, as the map does.
struct RouteLine {
    int Row = -1;
    std::vector<RoutePlace> Places;
};

struct RoutePick {
    int Row = -1;
    int Second = 0;
    bool operator==(const RoutePick&) const = default;
};

// How far from a line, in the map's pixels, a click still picks it.
inline constexpr double kRouteReachPixels = 30.0;

// The second a click at `click` on a map at `zoom` picks, when a line is
// within `reachPixels` of it; none otherwise, or when the click or the zoom
// is no number the map could have. Of lines equally near, the one listed
// first.
std::optional<RoutePick> PickRoute(std::span<const RouteLine> lines, const GeoPoint& click,
                                   double zoom, double reachPixels = kRouteReachPixels);

} // namespace vireo
