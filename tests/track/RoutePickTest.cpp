// Which recording and second a click on the drive's lines picks: the reach
// in the map's pixels at the map's zoom, the nearer end of the nearest
// stretch, the nearest of several lines, and clicks or places that are no
// numbers.
#include "track/RoutePick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The place `x`, `y` pixels east and south of 25° N 121° E on a map at
// `zoom` (Web Mercator, 256-pixel tiles), worked out here from the
// projection's formulas.
GeoPoint At(double x, double y, double zoom = 17) {
    const double scale = 256.0 * std::pow(2.0, zoom);
    const double s = std::sin(25.0 * M_PI / 180.0);
    const double y0 = scale * (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI));
    const double lat = std::atan(std::sinh(M_PI * (1 - 2 * (y0 + y) / scale))) * 180.0 / M_PI;
    return {lat, 121.0 + x / scale * 360.0};
}

// A line of `row` through places 20 px apart eastwards along y, from
// second `first`.
RouteLine East(int row, double y, int first, int count, double x0 = 0) {
    RouteLine line{row, {}};
    for (int i = 0; i < count; ++i)
        line.Places.push_back({first + i, At(x0 + 20.0 * i, y)});
    return line;
}

TEST(RoutePickTest, PicksTheSecondNearestTheClickWithinReach) {
    // The loaded recording (row 4) along y = 0, seconds 0..5 at x 0..100;
    // the next one (row 5) along y = 50, seconds 0..5 at x 0..100.
    const std::vector<RouteLine> drive = {East(4, 0, 0, 6), East(5, 50, 0, 6)};
    const RouteLine gappy{
        7, {{0, At(0, 0)}, {1, {kNaN, 121.0}}, {2, {1e300, 500.0}}, {3, At(100, 0)}}};
    const RouteLine lone{8, {{9, At(0, 0)}}};
    // Over the 180th meridian: a second each side of it.
    const RouteLine dateLine{9, {{0, {25.0, 179.9999}}, {1, {25.0, -179.9999}}}};
    const struct {
        std::string what;
        std::vector<RouteLine> lines;
        GeoPoint click;
        double zoom;
        std::optional<RoutePick> picked;
    } cases[] = {
        {"on a place", drive, At(40, 0), 17, RoutePick{4, 2}},
        {"between two places, nearer the later", drive, At(47, 4), 17, RoutePick{4, 2}},
        {"between two places, nearer the earlier", drive, At(53, -4), 17, RoutePick{4, 3}},
        {"29 px off the line", drive, At(60, -29), 17, RoutePick{4, 3}},
        {"31 px off the line", drive, At(60, -31), 17, std::nullopt},
        {"beyond the line's end", drive, At(125, 0), 17, RoutePick{4, 5}},
        {"past the end by more than the reach", drive, At(131, 0), 17, std::nullopt},
        // The same places half as far apart on the screen one zoom out.
        {"31 px at zoom 17 is 15.5 px at zoom 16", drive, At(60, -31), 16, RoutePick{4, 3}},
        {"nearer the other recording's line", drive, At(20, 30), 17, RoutePick{5, 1}},
        {"nearer the loaded one's", drive, At(80, 20), 17, RoutePick{4, 4}},
        {"equally near two lines: the first listed",
         {East(4, 0, 0, 6), East(5, 0, 10, 6)},
         At(40, 5),
         17,
         RoutePick{4, 2}},
        {"across places that are no numbers", {gappy}, At(70, 3), 17, RoutePick{7, 3}},
        {"a line of one place", {lone}, At(10, 10), 17, RoutePick{8, 9}},
        {"over the 180th meridian", {dateLine}, {25.0, -179.99996}, 17, RoutePick{9, 1}},
        {"no lines", {}, At(0, 0), 17, std::nullopt},
        {"a click that is no place", drive, {kNaN, 121.0}, 17, std::nullopt},
        {"a zoom that is no number", drive, At(40, 0), kNaN, std::nullopt},
        {"a zoom below the world's", drive, At(40, 0), -1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto picked = PickRoute(c.lines, c.click, c.zoom);
        EXPECT_EQ(picked.has_value(), c.picked.has_value()) << c.what;
        if (picked && c.picked) {
            EXPECT_EQ(*picked, *c.picked)
                << c.what << ": row " << picked->Row << ", second " << picked->Second;
        }
    }
}

} // namespace
} // namespace vireo
