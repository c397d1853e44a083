#pragma once
// Writes the map page and points the browser at it.

#include "base/GeoPoint.h"
#include "map/MapBrowserPort.h"
#include "map/MapPageText.h"
#include "map/MapState.h"
#include "map/PageFile.h"

#include <span>
#include <string>

namespace vireo {

class MapPageWriter {
public:
    MapPageWriter(const MapPageText& text, PageFile& file, MapBrowserPort& browser,
                  MapState& state);

    // Counts the write (PageWriteCount), writes the whole page for the
    // route and the marker atomically and, once it is on disk, directs the
    // browser to it (or has the map showing it take the new route and
    // marker). False when no folder took the page: the browser keeps showing
    // the page it has.
    bool Write(std::span<const GeoPoint> route, const GeoPoint& marker);

    // Full path of the page last written ("" before the first one).
    const std::string& PagePath() const { return pagePath_; }

private:
    const MapPageText& text_;
    PageFile& file_;
    MapBrowserPort& browser_;
    MapState& state_;
    MapPageRoute route_; // the items of the route last written
    std::string pagePath_;
};

} // namespace vireo
