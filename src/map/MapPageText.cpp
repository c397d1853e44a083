#include "map/MapPageText.h"

#ifndef VIREO_MAP_HOST
#error "VIREO_MAP_HOST must name the map service's host"
#endif

namespace vireo {

MapPageText::MapPageText() {
    Set_GData();
}

std::string MapPageText::ScriptAddress() {
    return std::string("https://") + VIREO_MAP_HOST + "/maps/api/js?v=3.exp&sensor=false";
}

bool MapPageText::Set_GData() {
    const std::string Q(1, '"');
    auto& t = PageTemplate_;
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

std::string MapPageText::Page(const std::string& PrintData, const std::string& GxData,
                              const std::string& Gydata) const {
    std::string out;
    out.reserve(2048 + PrintData.size());
    const auto write = [&out](const std::string& text) {
        out += text;
        out += "\r\n";
    };
    const auto& t = PageTemplate_;
    for (std::size_t i = 0; i <= 16; ++i)
        write(t[i]);
    write(t[17] + GxData + "," + Gydata + "),");
    for (std::size_t i = 18; i <= 22; ++i)
        write(t[i]);
    write(t[23] + GxData + "," + Gydata + ");");
    for (std::size_t i = 24; i <= 29; ++i)
        write(t[i]);
    write(PrintData);
    for (std::size_t i = 30; i <= 46; ++i)
        write(t[i]);
    return out;
}

} // namespace vireo
