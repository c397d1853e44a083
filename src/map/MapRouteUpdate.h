#pragma once
// The map page's route and marker as numbers, for bringing a map that is
// already showing up to date without loading the page again.
//
// The positions come from the card: only those that are places (IsPlace)
// are sent, as plain numbers, so that the script sent to the map cannot
// break or hang it.

#include "base/GeoPoint.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vireo {

// Builds the scripts that keep one map view in step with the pages written
// for it. It remembers the route the view was last sent: a route that only
// grew since then sends its new points, any other route all of its points.
class MapRouteUpdate {
public:
    // The script for the page written for this route and marker. resetView:
    // the map goes back to the page's own zoom (a new recording) instead of
    // keeping the one the user chose.
    std::string Next(std::span<const GeoPoint> route, const GeoPoint& marker, bool resetView);

    // The view's map is not known (a page load, a failed update): the next
    // script sends the whole route.
    void Forget();

    // Points on the map's route once the last script has run: what that
    // script returns when the map took it as meant.
    std::size_t PointCount() const { return count_; }

private:
    bool known_ = false;
    std::vector<GeoPoint> shown_; // the route the view was last sent
    std::size_t count_ = 0;
};

} // namespace vireo
