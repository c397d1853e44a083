#pragma once
// The map page's route and marker as numbers, for bringing a map that is
// already showing up to date without loading the page again.
//
// The texts come from the card: they are read here as plain numbers, and
// whatever is not a real coordinate (not a number, not finite, out of range)
// is left out, so that the script sent to the map carries numbers only and
// cannot break or hang it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vireo {

struct MapCoordinate {
    double lat = 0.0;
    double lon = 0.0;
};

// A coordinate text as a number: one optional sign, then digits with at most
// one ".", then an optional exponent; nothing else, no spaces. Nothing when
// the text is not such a number or its value is not finite.
std::optional<double> ParseCoordinateText(std::string_view text);

// A latitude and a longitude text as a point on the map: both numbers,
// latitude within -90..90, longitude within -180..180.
std::optional<MapCoordinate> ParseCoordinatePair(std::string_view lat, std::string_view lon);

// Calls onPoint(MapCoordinate) for every item of a route text (items
// "new google.maps.LatLng(lat,lon)" separated by "," and CR LF) that is a
// point on the map, in order; other items are skipped.
template <class OnPoint> void ForEachRoutePoint(std::string_view route, OnPoint&& onPoint);

// Builds the scripts that keep one map view in step with the pages written
// for it. It remembers the route the view was last sent: a route that only
// grew since then sends its new points, any other route all of its points.
class MapRouteUpdate {
public:
    // The script for the page written from these texts. resetView: the map
    // goes back to the page's own zoom (a new recording) instead of keeping
    // the one the user chose.
    std::string Next(std::string_view PrintData, std::string_view GxData, std::string_view Gydata,
                     bool resetView);

    // The view's map is not known (a page load, a failed update): the next
    // script sends the whole route.
    void Forget();

    // Points on the map's route once the last script has run: what that
    // script returns when the map took it as meant.
    std::size_t PointCount() const { return count_; }

private:
    bool known_ = false;
    std::string shownRoute_; // the route text the view was last sent
    std::size_t count_ = 0;
};

namespace detail {
bool ParseRouteItem(std::string_view item, MapCoordinate& point);
}

template <class OnPoint> void ForEachRoutePoint(std::string_view route, OnPoint&& onPoint) {
    while (!route.empty()) {
        const std::size_t end = route.find("\r\n");
        const std::string_view line = route.substr(0, end);
        MapCoordinate point;
        if (detail::ParseRouteItem(line, point))
            onPoint(point);
        if (end == std::string_view::npos)
            break;
        route.remove_prefix(end + 2);
    }
}

} // namespace vireo
