/*
 * Works out which recording's line and which second a map click means. PickRoute projects the
 * click and every place of every line into the map's pixels with ToPixel, measured from the
 * click's longitude. ToStretch then measures the squared distance from the click to each stretch
 * between one place and the next. The nearest stretch within reach wins, and the pick is whichever
 * end of it lies nearer the click.
 */
#include "track/RoutePick.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The map's projection keeps within these latitudes.
constexpr double kMaxLatitude = 85.0511287798;
constexpr double kPi = 3.14159265358979323846;

struct Pixel {
    double x = 0, y = 0;
};

// A place in the map's pixels at `scale` (pixels round the world),
// measured from the click's longitude the short way round: a line over
// the 180th meridian stays whole.
Pixel ToPixel(const GeoPoint& p, double clickLon, double scale) {
    // fmod keeps the sign of its first argument, so the difference lies in -360..360 before it is
    // folded into -180..180; a place at 179 with a click at -179 gives 358, which becomes -2.
    double lon = std::fmod(p.lon - clickLon, 360.0);
    if (lon > 180.0)
        lon -= 360.0;
    else if (lon < -180.0)
        lon += 360.0;
    const double s = std::sin(std::clamp(p.lat, -kMaxLatitude, kMaxLatitude) * kPi / 180.0);
    // At the equator s is 0, so y is half the scale; clamping the latitude keeps s away from ±1,
    // so the log stays finite.
    return {scale * lon / 360.0, scale * (0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi))};
}

double Squared(double x, double y) {
    return x * x + y * y;
}

// Squared distance from c to the stretch a-b.
double ToStretch(const Pixel& c, const Pixel& a, const Pixel& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = Squared(dx, dy);
    // A stretch of zero length (a repeated place, or a line's first place) gives t 0, so the
    // distance is to that point.
    double t = length > 0 ? ((c.x - a.x) * dx + (c.y - a.y) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return Squared(a.x + t * dx - c.x, a.y + t * dy - c.y);
}

} // namespace

std::optional<RoutePick> PickRoute(std::span<const RouteLine> lines, const GeoPoint& click,
                                   double zoom, double reachPixels) {
    constexpr double kMaxZoom = 30;
    // The negated comparison also turns away a NaN reach.
    if (!IsPlace(click) || !std::isfinite(zoom) || zoom < 0 || zoom > kMaxZoom ||
        !(reachPixels > 0))
        return std::nullopt;
    const double scale = 256.0 * std::exp2(zoom);
    const Pixel c = ToPixel(click, click.lon, scale);
    // Starting at reach squared means only stretches within reach can win; the equality case below
    // admits a click exactly at the reach.
    double best = reachPixels * reachPixels;
    std::optional<RoutePick> picked;
    for (const RouteLine& line : lines) {
        const RoutePlace* before = nullptr;
        Pixel from;
        for (const RoutePlace& place : line.Places) {
            if (!IsPlace(place.Place))
                continue;
            const Pixel to = ToPixel(place.Place, click.lon, scale);
            // A line's first place is measured as a stretch from itself to itself, so a line of
            // one place can still be picked.
            const Pixel a = before != nullptr ? from : to;
            const double d = ToStretch(c, a, to);
            // The strict comparison leaves ties with the line listed first.
            if (d < best || (d == best && !picked)) {
                best = d;
                // On equal distances the later place's second is taken.
                const bool nearerEnd = before != nullptr && Squared(a.x - c.x, a.y - c.y) <
                                                                Squared(to.x - c.x, to.y - c.y);
                picked = RoutePick{line.Row, nearerEnd ? before->Second : place.Second};
            }
            // Places skipped as no place leave `before` unchanged, so the stretch bridges over
            // them.
            before = &place;
            from = to;
        }
    }
    return picked;
}

} // namespace vireo
