// The route and marker texts of a page read as numbers for the map's update
// in place: what is no place stays out, a growing route sends only its new
// points, and nothing of the texts reaches the script but numbers.
#include "map/MapRouteUpdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

TEST(MapRouteUpdate, CoordinateTextsAreNumbersOrNothing) {
    const struct {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"25.035390", true, 25.03539},
        {"-11.42387", true, -11.42387},
        {"+121.5", true, 121.5},
        {"121", true, 121.0},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"1.5E+20", true, 1.5e20},
        {"1e-3", true, 0.001},
        {"--11.42387", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {" 25.0", false, 0},
        {"25.0 ", false, 0},
        {"25,5", false, 0},
        {"1e", false, 0},
        {"1e400", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"0x1A", false, 0},
        {"1);alert(1);//", false, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCoordinateText(c.text);
        EXPECT_EQ(parsed.has_value(), c.number) << c.text;
        if (parsed && c.number) {
            EXPECT_DOUBLE_EQ(*parsed, c.value) << c.text;
        }
    }
    // A place: latitude within the poles, longitude within one turn.
    EXPECT_TRUE(ParseCoordinatePair("-90", "180"));
    EXPECT_FALSE(ParseCoordinatePair("90.000001", "0"));
    EXPECT_FALSE(ParseCoordinatePair("0", "-180.5"));
    EXPECT_FALSE(ParseCoordinatePair("-11.424000", "1.5E+20"));
}

std::vector<std::pair<double, double>> Points(const std::string& route) {
    std::vector<std::pair<double, double>> out;
    ForEachRoutePoint(route, [&](const MapCoordinate& p) { out.emplace_back(p.lat, p.lon); });
    return out;
}

TEST(MapRouteUpdate, RouteItemsThatAreNoPlacesAreSkipped) {
    const std::string route = "new google.maps.LatLng(25.1,121.5),\r\n"
                              "new google.maps.LatLng(--11.42387,130.8),\r\n"
                              "new google.maps.LatLng(-11.4,1.5E+20),\r\n"
                              "new google.maps.LatLng(25.2),\r\n"
                              "new google.maps.LatLng(25.2,121.6,7),\r\n"
                              "alert(1),\r\n"
                              "new google.maps.LatLng(25.3,121.7)";
    EXPECT_EQ(Points(route),
              (std::vector<std::pair<double, double>>{{25.1, 121.5}, {25.3, 121.7}}));
    EXPECT_TRUE(Points("").empty());
}

TEST(MapRouteUpdate, GrowingRouteSendsOnlyItsNewPoints) {
    MapRouteUpdate update;
    const std::string one = "new google.maps.LatLng(25.1,121.5)";
    const std::string two = one + ",\r\nnew google.maps.LatLng(25.2,121.6)";
    EXPECT_EQ(update.Next(one, "25.1", "121.5", true),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5],"marker":[25.1,121.5],)"
              R"("centre":[25.1,121.5],"reset":true,"count":1}))");
    EXPECT_EQ(update.Next(two, "25.2", "121.6", false),
              R"(vireoMap.update({"replace":false,"route":[25.2,121.6],"marker":[25.2,121.6],)"
              R"("centre":[25.2,121.6],"reset":false,"count":2}))");
    EXPECT_EQ(update.PointCount(), 2u);
    // The same page again: nothing to add.
    EXPECT_EQ(update.Next(two, "25.2", "121.6", false),
              R"(vireoMap.update({"replace":false,"route":[],"marker":[25.2,121.6],)"
              R"("centre":[25.2,121.6],"reset":false,"count":2}))");
    // A seek back: a shorter route is sent whole.
    EXPECT_EQ(update.Next(one, "25.1", "121.5", false),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5],"marker":[25.1,121.5],)"
              R"("centre":[25.1,121.5],"reset":false,"count":1}))");
    // A route whose last item grew is not the old one plus items.
    EXPECT_EQ(update.Next(one + "5", "25.1", "121.5", false).substr(0, 32),
              R"(vireoMap.update({"replace":true,)");
    // After Forget the whole route goes again.
    update.Next(two, "25.2", "121.6", false);
    update.Forget();
    EXPECT_EQ(update.Next(two, "25.2", "121.6", false),
              R"(vireoMap.update({"replace":true,"route":[25.1,121.5,25.2,121.6],)"
              R"("marker":[25.2,121.6],"centre":[25.2,121.6],"reset":false,"count":2}))");
}

TEST(MapRouteUpdate, MarkerThatIsNoPlaceIsHiddenAndTheMapShowsTheRouteEnd) {
    MapRouteUpdate update;
    const std::string route = "new google.maps.LatLng(-11.424,130.845),\r\n"
                              "new google.maps.LatLng(--11.42387,130.846)";
    EXPECT_EQ(update.Next(route, "--11.42387", "130.846", false),
              R"(vireoMap.update({"replace":true,"route":[-11.424,130.845],"marker":null,)"
              R"("centre":[-11.424,130.845],"reset":false,"count":1}))");
    // Text that would be code reaches the script as nothing at all.
    const std::string script =
        update.Next("new google.maps.LatLng(1);alert(1);//,2)", "0);alert(2", "3", false);
    EXPECT_EQ(script, R"(vireoMap.update({"replace":true,"route":[],"marker":null,)"
                      R"("centre":null,"reset":false,"count":0}))");
}

} // namespace
} // namespace vireo
