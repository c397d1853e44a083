#pragma once
// What the map page draws under the route: a tile address template the page
// asks (ours, "vireotile://tiles/{z}/{x}/{y}", or "" for the plain ground),
// the zoom range the source has tiles for (beyond maxNativeZoom the page
// scales its highest tiles up) and the source's credit line.

#include <string>

namespace vireo {

struct MapTileLayer {
    std::string url; // "" draws the ground only
    int minZoom = 0;
    int maxNativeZoom = 19;
    std::string attribution;    // plain text, never markup
    std::string attributionUrl; // "" or an https address the credit links to
};

} // namespace vireo
