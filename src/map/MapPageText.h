#pragma once
// The map page: the fixed template of googlemap.html and the bytes of one
// page. The browser shows whatever file these bytes end up in, so the text is
// built here without Qt and checked byte for byte by the tests.

#include <array>
#include <cstddef>
#include <string>

namespace vireo {

class MapPageText {
public:
    // Template lines 0 to 46; the page format uses no others.
    static constexpr std::size_t kTemplateLines = 47;

    // Fills the template at once, so a page written before start-up has run
    // Set_GData is still a whole page.
    MapPageText();

    // Stores the 47 template lines; always true.
    bool Set_GData();

    // The page for a route (PrintData, items of new google.maps.LatLng(...)
    // separated by "," and CR LF) with the map centre and the marker at
    // GxData (latitude), Gydata (longitude). Every write of the page ends
    // with CR LF; texts go in verbatim.
    std::string Page(const std::string& PrintData, const std::string& GxData,
                     const std::string& Gydata) const;

    const std::array<std::string, kTemplateLines>& PageTemplate() const { return PageTemplate_; }

    // "https://" + the map service's host (fixed when the program is built)
    // + "/maps/api/js?v=3.exp&sensor=false".
    static std::string ScriptAddress();

private:
    std::array<std::string, kTemplateLines> PageTemplate_;
};

} // namespace vireo
