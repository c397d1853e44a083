#pragma once
// A point on the earth as numbers: latitude and longitude in decimal
// degrees, north and east positive. Positions travel as these from the log
// reader to the map; texts are made only where they are shown or written.

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo {

struct GeoPoint {
    double lat = 0.0;
    double lon = 0.0;
    bool operator==(const GeoPoint&) const = default;
};

// A point that is none: neither number is one.
inline constexpr GeoPoint kNoPoint{std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::quiet_NaN()};

// Whether the map can draw the point: both numbers finite, the latitude
// within -90..90 and the longitude within -180..180. The program's one test
// of a coordinate (the map page's script has its twin, isPlace): whatever a
// side log holds that is no place stays off the map, so that it can neither
// break nor hang it.
inline bool IsPlace(const GeoPoint& p) {
    return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90.0 &&
           std::fabs(p.lon) <= 180.0;
}

// The same numbers, bit for bit (NaN included): what a route that only grew
// keeps of the route before it.
inline bool SameBits(const GeoPoint& a, const GeoPoint& b) {
    return std::memcmp(&a, &b, sizeof(GeoPoint)) == 0;
}

} // namespace vireo
