#include "map/MapPageText.h"
#include "track/LogReader.h"
#include "track/MapTrack.h"
#include "track/SideLogWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += line + "\r\n";
    return out;
}

// The page format line by line, with the route section given separately.
std::string ExpectedPage(const std::string& lat, const std::string& lon,
                         const std::vector<std::string>& routeLines) {
    std::vector<std::string> lines = {
        "<html>",
        "<head>",
        "<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">",
        "<meta charset=\"utf-8\">",
        "<style>",
        "html, body, #map-canvas {",
        "width:300px;",
        "height:280px;",
        "margin: 0px;",
        "padding: 0px",
        "}",
        "</style>",
        std::string("<script src=\"https://") + VIREO_MAP_HOST +
            "/maps/api/js?v=3.exp&sensor=false\"></script>",
        "<script>",
        "function initialize() {",
        "var mapOptions = {",
        "zoom: 17,",
        "center: new google.maps.LatLng(" + lat + "," + lon + "),",
        "mapTypeId: google.maps.MapTypeId.ROADMAP",
        "};",
        "var map = new google.maps.Map(document.getElementById('map-canvas'),",
        "mapOptions);",
        "var image = 'maker.ico';",
        "var myLatLng = new google.maps.LatLng(" + lat + "," + lon + ");",
        "var beachMarker = new google.maps.Marker({",
        "position: myLatLng,",
        "map: map,",
        "icon: image",
        "});",
        "var flightPlanCoordinates = [",
    };
    lines.insert(lines.end(), routeLines.begin(), routeLines.end());
    const std::vector<std::string> tail = {
        "];",
        "var flightPath = new google.maps.Polyline({",
        "path: flightPlanCoordinates,",
        "geodesic: true,",
        "strokeColor: '#FF0000',",
        "strokeOpacity: 1.0,",
        "strokeWeight: 2",
        "});",
        "flightPath.setMap(map);",
        "}",
        "google.maps.event.addDomListener(window, 'load', initialize);",
        "</script>",
        "</head>",
        "<body>",
        "<div id=\"map-canvas\"></div>",
        "</body>",
        "</html>",
    };
    lines.insert(lines.end(), tail.begin(), tail.end());
    return Lines(lines);
}

TEST(MapPageText, StartUpPageIsTheTemplateWithOnePointAtZero) {
    const MapPageText page;
    const GeoPoint zero{0.0, 0.0};
    const std::string bytes = page.Page(std::vector<GeoPoint>{zero}, zero);
    EXPECT_EQ(bytes,
              ExpectedPage("0.000000", "0.000000", {"new google.maps.LatLng(0.000000,0.000000)"}));
    // 47 template lines plus the one route line, each ended by CR LF, no bare LF.
    std::size_t crlf = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(bytes[i - 1], '\r');
            ++crlf;
        }
        EXPECT_LT(static_cast<unsigned char>(bytes[i]), 128u) << "not ASCII at " << i;
    }
    EXPECT_EQ(crlf, 48u);
}

TEST(MapPageText, EmptyRouteLeavesAnEmptyLineBetweenTheArrayBrackets) {
    const MapPageText page;
    const std::string bytes = page.Page(std::vector<GeoPoint>{}, GeoPoint{25.058983, 121.551133});
    EXPECT_EQ(bytes, ExpectedPage("25.058983", "121.551133", {""}));
    EXPECT_NE(bytes.find("var flightPlanCoordinates = [\r\n\r\n];\r\n"), std::string::npos);
}

TEST(MapPageText, RouteOfSeveralItemsRepeatsByteForByte) {
    const std::vector<GeoPoint> route = {
        {25.058983, 121.551133}, {25.059001, 121.55124}, {-33.865143, -151.2099}};
    MapPageText page;
    const std::string bytes = page.Page(route, route.back());
    EXPECT_EQ(bytes, ExpectedPage("-33.865143", "-151.2099",
                                  {"new google.maps.LatLng(25.058983,121.551133),",
                                   "new google.maps.LatLng(25.059001,121.55124),",
                                   "new google.maps.LatLng(-33.865143,-151.2099)"}));
    // Filling the template again changes nothing.
    EXPECT_TRUE(page.FillTemplate());
    EXPECT_EQ(page.Page(route, route.back()), bytes);
}

// A coordinate as the page writes it: the general number format cut after
// six decimals, the no-position text for 0, NaN for no number.
TEST(MapPageText, CoordinatesAreCutAfterSixDecimals) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double degrees;
        const char* text;
    } cases[] = {
        {25.0 + 3.539 / 60.0, "25.058983"},
        {121.5, "121.5"},
        {-151.2099, "-151.2099"},
        {0.0, "0.000000"},
        {-0.0, "-0.000000"},
        {12.0, "12"},
        {-12.0, "-12"},
        {1.5e-5, "1.5E-05"},
        {1.2345e-5, "1.2345E-"},
        {1e-5, "1E-05"},
        {-1.5e20, "-1.5E+20"},
        {std::nan(""), "NaN"},
        {kInf, "NaN"},
        {-kInf, "NaN"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        MapPageText::AppendCoordinate(out, c.degrees);
        EXPECT_EQ(out, std::string("x") + c.text) << c.degrees;
    }
}

// A recording's side log, read, made a route and written as a page: byte
// for byte the page the program has always written for it (these lines were
// taken from a page written before positions travelled as numbers). Odd
// texts included: whole degrees, exponent forms, a sentence cut through an
// exponent, places beyond the globe.
TEST(MapPageText, PageOfASideLogIsTheSameAsEver) {
    const char* rows[][4] = {
        {"2503.5390", "N", "12133.0680", "E"},
        {"2503.5390", "N", "12133.0680", "E"}, // standing: the same point
        {"2503.5396", "N", "12133.0700", "E"},
        {"3351.9086", "S", "15112.5940", "E"},
        {"3351.9086", "S", "15112.5940", "W"},
        {"2500.0000", "N", "12130.0000", "E"},          // whole degrees of latitude: no position
        {"2530.0000", "N", "12100.0000", "W"},          // whole degrees west: "-0.000000"
        {"0000.0009", "N", "00000.0015", "E"},          // the exponent form
        {"125E-700.0000", "N", "12345E-900.0000", "E"}, // cut through an exponent
        {"9000.0001", "N", "15E1900.0000", "W"},        // beyond the pole and the globe
        {"0000.0000", "N", "00000.0000", "E"},
        {"4807.0380", "N", "01131.0000", "E"},
    };
    SideLogWriter writer;
    int second = 0;
    for (const auto& r : rows) {
        RmcFields fix;
        fix.SecondOfDay = 9 * 3600 + 30 * 60 + second++;
        fix.Latitude = r[0];
        fix.LatitudeHemisphere = r[1];
        fix.Longitude = r[2];
        fix.LongitudeHemisphere = r[3];
        fix.Knots = "12.5";
        fix.Course = "87.0";
        writer.Rmc(fix);
    }
    const std::string& log = writer.Text();
    auto store = std::make_unique<TrackStore>();
    store->ResetForLoad();
    LogReader reader;
    reader.ReadBytes(log, 14, *store);
    const MapTrackResult route = BuildMapTrack(*store, 14, store->MapTrack);
    const MapPageText page;
    EXPECT_EQ(page.Page(store->MapTrack, store->Position[route.LastSlot]),
              ExpectedPage("48.1173", "11.516666",
                           {"new google.maps.LatLng(25.058983,121.551133),",
                            "new google.maps.LatLng(25.058993,121.551166),",
                            "new google.maps.LatLng(-33.865143,151.2099),",
                            "new google.maps.LatLng(-33.865143,-151.2099),",
                            "new google.maps.LatLng(25.5,-0.000000),",
                            "new google.maps.LatLng(1.5E-05,2.5E-05),",
                            "new google.maps.LatLng(1.25E-05,1.2345E-),",
                            "new google.maps.LatLng(90.000001,-1.5E+20),",
                            "new google.maps.LatLng(48.1173,11.516666)"}));
    // Every point of the route says what the texts of its second say.
    int item = 0;
    ForEachMapTrackPoint(*store, 14, [&](int slot) {
        std::string lat, lon;
        MapPageText::AppendCoordinate(lat, store->MapTrack[item].lat);
        MapPageText::AppendCoordinate(lon, store->MapTrack[item].lon);
        EXPECT_EQ(lat, store->GpsLat[slot]) << slot;
        EXPECT_EQ(lon, store->GpsLon[slot]) << slot;
        ++item;
    });
}

// A raw latitude with a minus of its own in the southern half reads
// "--11.42387", which the page always wrote as it was: a syntax error that
// stopped the page's script. It is no number, and the page now says so.
TEST(MapPageText, ALatitudeWithTwoMinusesIsNoNumberOnThePage) {
    RmcFields fix;
    fix.SecondOfDay = 9 * 3600 + 30 * 60;
    fix.Latitude = "-1234.5678";
    fix.LatitudeHemisphere = "S";
    fix.Longitude = "12133.0680";
    fix.Knots = "1";
    fix.Course = "2";
    std::string log = RmcSentence(fix);
    auto store = std::make_unique<TrackStore>();
    store->ResetForLoad();
    LogReader reader;
    reader.ReadBytes(log + "\r\n", 0, *store);
    ASSERT_EQ(store->GpsLat[0], "--11.42387");
    BuildMapTrack(*store, 0, store->MapTrack);
    const std::string bytes = MapPageText().Page(store->MapTrack, store->Position[0]);
    EXPECT_NE(
        bytes.find("var flightPlanCoordinates = [\r\nnew google.maps.LatLng(NaN,121.551133)\r\n];"),
        std::string::npos);
}

// The writer's route items, kept between pages: a route that grew, one that
// changed and one that shrank each give the items a fresh page would have.
TEST(MapPageText, KeptRouteItemsAreThoseOfAFreshPage) {
    const std::vector<GeoPoint> a = {{25.1, 121.1}, {25.2, 121.2}, {25.3, 121.3}};
    const std::vector<GeoPoint> b = {{25.1, 121.1}, {25.2, 121.25}};
    const std::vector<std::vector<GeoPoint>> routes = {{}, {a[0]}, a, {a[0], a[1]}, b, a, {}, a};
    MapPageRoute kept;
    for (const auto& route : routes) {
        MapPageRoute fresh;
        EXPECT_EQ(kept.Items(route), fresh.Items(route)) << route.size();
    }
    EXPECT_EQ(kept.Items(a), "new google.maps.LatLng(25.1,121.1),\r\n"
                             "new google.maps.LatLng(25.2,121.2),\r\n"
                             "new google.maps.LatLng(25.3,121.3)");
}

} // namespace
} // namespace vireo
