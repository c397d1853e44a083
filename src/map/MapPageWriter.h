#pragma once
// Print_googleMap: writes the map page and points the browser at it.

#include "map/MapBrowserPort.h"
#include "map/MapPageText.h"
#include "map/MapState.h"
#include "map/PageFile.h"

#include <string>

namespace vireo {

class MapPageWriter {
public:
    MapPageWriter(const MapPageText& text, PageFile& file, MapBrowserPort& browser,
                  MapState& state);

    // Counts the write (PageWriteCount), writes the whole page atomically and,
    // once it is on disk, directs the browser to it (or has the map showing
    // it take the new texts). False when no folder
    // took the page: the browser keeps showing the page it has.
    bool Print_googleMap(const std::string& PrintData, const std::string& GxData,
                         const std::string& Gydata);

    // Full path of the page last written ("" before the first one).
    const std::string& PagePath() const { return PagePath_; }

private:
    const MapPageText& text_;
    PageFile& file_;
    MapBrowserPort& browser_;
    MapState& state_;
    std::string PagePath_;
};

} // namespace vireo
