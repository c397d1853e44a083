#include "map/MapPageText.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cmath>

#ifndef VIREO_MAP_HOST
#error "VIREO_MAP_HOST must name the map service's host"
#endif

namespace vireo {

// Filling here lets Template and Page be used straight after construction.
MapPageText::MapPageText() {
    FillTemplate();
}

std::string MapPageText::ScriptAddress() {
    return std::string("https://") + VIREO_MAP_HOST + "/maps/api/js?v=3.exp&sensor=false";
}

bool MapPageText::FillTemplate() {
    // Q is a single double-quote character, used for the quoted HTML attribute values below.
    const std::string Q(1, '"');
    auto& t = template_;
    t[0] = "<html>";
    t[1] = "<head>";
    t[2] = "<meta name=" + Q + "viewport" + Q + " content=" + Q +
           "initial-scale=1.0, user-scalable=no" + Q + ">";
    t[3] = "<meta charset=" + Q + "utf-8" + Q + ">";
    t[4] = "<style>";
    t[5] = "html, body, #map-canvas {";
    t[6] = "width:300px;";
    t[7] = "height:280px;";
    t[8] = "margin: 0px;";
    t[9] = "padding: 0px";
    t[10] = "}";
    t[11] = "</style>";
    t[12] = "<script src=" + Q + ScriptAddress() + Q + "></script>";
    t[13] = "<script>";
    t[14] = "function initialize() {";
    t[15] = "var mapOptions = {";
    t[16] = "zoom: 17,";
    t[17] = "center: new google.maps.LatLng(";
    t[18] = "mapTypeId: google.maps.MapTypeId.ROADMAP";
    t[19] = "};";
    t[20] = "var map = new google.maps.Map(document.getElementById('map-canvas'),";
    t[21] = "mapOptions);";
    t[22] = "var image = 'maker.ico';";
    t[23] = "var myLatLng = new google.maps.LatLng(";
    t[24] = "var beachMarker = new google.maps.Marker({";
    t[25] = "position: myLatLng,";
    t[26] = "map: map,";
    t[27] = "icon: image";
    t[28] = "});";
    t[29] = "var flightPlanCoordinates = [";
    t[30] = "];";
    t[31] = "var flightPath = new google.maps.Polyline({";
    t[32] = "path: flightPlanCoordinates,";
    t[33] = "geodesic: true,";
    t[34] = "strokeColor: '#FF0000',";
    t[35] = "strokeOpacity: 1.0,";
    t[36] = "strokeWeight: 2";
    t[37] = "});";
    t[38] = "flightPath.setMap(map);";
    t[39] = "}";
    t[40] = "google.maps.event.addDomListener(window, 'load', initialize);";
    t[41] = "</script>";
    t[42] = "</head>";
    t[43] = "<body>";
    t[44] = "<div id=" + Q + "map-canvas" + Q + "></div>";
    t[45] = "</body>";
    t[46] = "</html>";
    return true;
}

// The checks run in order: a non-finite number, then zero of either sign, then the cut-decimals
// form, then the general number text.
void MapPageText::AppendCoordinate(std::string& out, double degrees) {
    if (!std::isfinite(degrees)) {
        out.append("NaN"); // no number: the page's script leaves the point out
        return;
    }
    // -0.0 == 0.0 is true, so signbit is what tells them apart; for example -0.0 gives "-0.000000"
    // and 0.0 gives "0.000000".
    if (degrees == 0.0) {
        if (std::signbit(degrees))
            out.push_back('-');
        out.append("0.000000");
        return;
    }
    if (!AppendCutSixDecimals(out, degrees))
        out.append(GeneralNumberText(degrees, '.')); // "25", "1E-05": no decimals to cut
}

// A fresh MapPageRoute is made for each call, so every point is written anew; MapPageWriter keeps
// its own to reuse items across pages.
std::string MapPageText::Page(std::span<const GeoPoint> route, const GeoPoint& marker) const {
    MapPageRoute items;
    return Page(items.Items(route), marker);
}

std::string MapPageText::Page(std::string_view routeItems, const GeoPoint& marker) const {
    std::string out;
    // 2048 is a size guess for the template lines, plus the route text.
    out.reserve(2048 + routeItems.size());
    const auto write = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    const auto writeMarker = [&out, &marker](std::string_view before, std::string_view after) {
        out += before;
        AppendCoordinate(out, marker.lat);
        out += ',';
        AppendCoordinate(out, marker.lon);
        out += after;
        out += "\r\n";
    };
    const auto& t = template_;
    for (std::size_t i = 0; i <= 16; ++i)
        write(t[i]);
    writeMarker(t[17], "),");
    for (std::size_t i = 18; i <= 22; ++i)
        write(t[i]);
    writeMarker(t[23], ");");
    for (std::size_t i = 24; i <= 29; ++i)
        write(t[i]);
    // All route items form one written line; an empty route leaves an empty line between "[" and
    // "];".
    write(routeItems);
    for (std::size_t i = 30; i <= 46; ++i)
        write(t[i]);
    return out;
}

const std::string& MapPageRoute::Items(std::span<const GeoPoint> route) {
    // The route counts as grown when it is at least as long as the stored points and starts with
    // them, compared with SameBits. Any other route rebuilds the items from scratch.
    const bool grew = route.size() >= points_.size() &&
                      std::equal(points_.begin(), points_.end(), route.begin(), SameBits);
    if (!grew) {
        points_.clear();
        items_.clear();
    }
    for (std::size_t i = points_.size(); i < route.size(); ++i) {
        // The separator goes before every item but the first. For example, with 2 stored points
        // and a 3-point route, one ",\r\n" and one item are appended.
        if (i > 0)
            items_ += ",\r\n";
        items_ += "new google.maps.LatLng(";
        MapPageText::AppendCoordinate(items_, route[i].lat);
        items_ += ',';
        MapPageText::AppendCoordinate(items_, route[i].lon);
        items_ += ')';
    }
    // The stored points become this route, the reference for the next call's check.
    points_.assign(route.begin(), route.end());
    return items_;
}

} // namespace vireo
