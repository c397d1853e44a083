// The route and marker of a page as the map's update in place: what is no
// place stays out, a growing route sends only its new points, and nothing
// reaches the script but numbers.
#include "map/MapRouteUpdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The one test of a coordinate: a place on the map, or none.
TEST(MapRouteUpdate, APlaceIsFiniteWithinThePolesAndOneTurn) {
    const struct {
        GeoPoint point;
        bool place;
    } cases[] = {
        {{25.03539, 121.509463}, true}, {{-90.0, 180.0}, true},
        {{90.0, -180.0}, true},         {{-0.0, 0.0}, true},
        {{90.000001, 0.0}, false},      {{0.0, -180.5}, false},
        {{-11.424, 1.5e20}, false},     {{kNaN, 130.846}, false},
        {{25.0, kNaN}, false},          {{kInf, 0.0}, false},
        {{0.0, -kInf}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlace(c.point), c.place) << c.point.lat << "," << c.point.lon;
}

TEST(MapRouteUpdate, RoutePointsThatAreNoPlacesAreLeftOut) {
    MapRouteUpdate update;
    const std::vector<GeoPoint> route = {
        {25.1, 121.5}, {kNaN, 130.8}, {-11.4, 1.5e20}, {95.0, 10.0}, {25.3, 121.7}};
    EXPECT_EQ(update.Next(route, route.back(), false),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5,25.3,121.7],)"
              R"("marker":[25.3,121.7],"centre":[25.3,121.7],"reset":false,"count":2}))");
}

TEST(MapRouteUpdate, GrowingRouteSendsOnlyItsNewPoints) {
    MapRouteUpdate update;
    const std::vector<GeoPoint> one = {{25.1, 121.5}};
    const std::vector<GeoPoint> two = {{25.1, 121.5}, {25.2, 121.6}};
    EXPECT_EQ(update.Next(one, one.back(), true),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5],"marker":[25.1,121.5],)"
              R"("centre":[25.1,121.5],"reset":true,"count":1}))");
    EXPECT_EQ(update.Next(two, two.back(), false),
              R"(vireoMap.update({"replace":false,"route":[25.2,121.6],"marker":[25.2,121.6],)"
              R"("centre":[25.2,121.6],"reset":false,"count":2}))");
    EXPECT_EQ(update.PointCount(), 2u);
    // The same page again: nothing to add.
    EXPECT_EQ(update.Next(two, two.back(), false),
              R"(vireoMap.update({"replace":false,"route":[],"marker":[25.2,121.6],)"
              R"("centre":[25.2,121.6],"reset":false,"count":2}))");
    // A seek back: a shorter route is sent whole.
    EXPECT_EQ(update.Next(one, one.back(), false),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5],"marker":[25.1,121.5],)"
              R"("centre":[25.1,121.5],"reset":false,"count":1}))");
    // A route whose last point moved is not the old one plus points.
    const std::vector<GeoPoint> moved = {{25.1, 121.55}, {25.2, 121.6}};
    EXPECT_EQ(update.Next(moved, moved.back(), false).substr(0, 32),
              R"(vireoMap.update({"replace":true,)");
    // After Forget the whole route goes again.
    update.Next(two, two.back(), false);
    update.Forget();
    EXPECT_EQ(update.Next(two, two.back(), false),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5,25.2,121.6],)"
              R"("marker":[25.2,121.6],"centre":[25.2,121.6],"reset":false,"count":2}))");
}

TEST(MapRouteUpdate, MarkerThatIsNoPlaceIsHiddenAndTheMapShowsTheRouteEnd) {
    MapRouteUpdate update;
    const std::vector<GeoPoint> route = {{-11.424, 130.845}, {kNaN, 130.846}};
    EXPECT_EQ(update.Next(route, route.back(), false),
              R"(vireoMap.update({"replace":true,"route":[-11.424,130.845],"marker":null,)"
              R"("centre":[-11.424,130.845],"reset":false,"count":1}))");
    // Nothing at all: no route, no marker, no centre.
    EXPECT_EQ(update.Next({}, kNoPoint, false),
              R"(vireoMap.update({"replace":true,"route":[],"marker":null,)"
              R"("centre":null,"reset":false,"count":0}))");
}

} // namespace
} // namespace vireo
