#pragma once
// What the map needs of the web browser that shows the page. The real one is
// MapBrowser (Qt WebEngine); tests use a fake.

#include "base/GeoPoint.h"

#include <span>
#include <string>

namespace vireo {

class MapBrowserPort {
public:
    virtual ~MapBrowserPort() = default;
    // Load the page file at this path (asynchronous).
    virtual void OpenPage(const std::string& path) = 0;
    // Load the current page again from its file.
    virtual void RefreshPage() = 0;
    // True while a page is loading.
    virtual bool Busy() const = 0;
    // Show the page just written at path for this route and marker (those
    // it was written from). A view that shows this page already may bring its
    // map up to date in place instead of loading the file again.
    virtual void ShowPage(const std::string& path, std::span<const GeoPoint> /*route*/,
                          const GeoPoint& /*marker*/) {
        OpenPage(path);
    }
};

} // namespace vireo
