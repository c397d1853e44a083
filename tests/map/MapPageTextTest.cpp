#include "map/MapPageText.h"

#include <gtest/gtest.h>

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
    const std::string bytes =
        page.Page("new google.maps.LatLng(0.000000,0.000000)", "0.000000", "0.000000");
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
    const std::string bytes = page.Page("", "25.058983", "121.551133");
    EXPECT_EQ(bytes, ExpectedPage("25.058983", "121.551133", {""}));
    EXPECT_NE(bytes.find("var flightPlanCoordinates = [\r\n\r\n];\r\n"), std::string::npos);
}

TEST(MapPageText, RouteOfSeveralItemsIsCopiedVerbatimAndRepeatsByteForByte) {
    const std::string route = "new google.maps.LatLng(25.058983,121.551133),\r\n"
                              "new google.maps.LatLng(25.059001,121.551240),\r\n"
                              "new google.maps.LatLng(-33.865143,-151.209900)";
    MapPageText page;
    const std::string bytes = page.Page(route, "-33.865143", "-151.209900");
    EXPECT_EQ(bytes, ExpectedPage("-33.865143", "-151.209900",
                                  {"new google.maps.LatLng(25.058983,121.551133),",
                                   "new google.maps.LatLng(25.059001,121.551240),",
                                   "new google.maps.LatLng(-33.865143,-151.209900)"}));
    // Filling the template again changes nothing.
    EXPECT_TRUE(page.Set_GData());
    EXPECT_EQ(page.Page(route, "-33.865143", "-151.209900"), bytes);
}

} // namespace
} // namespace vireo
