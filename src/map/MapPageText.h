#pragma once
// The map page: the fixed template of googlemap.html and the bytes of one
// page. The browser shows whatever file these bytes end up in, so the text is
// built here without Qt and checked byte for byte by the tests.

#include "base/GeoPoint.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

class MapPageText {
public:
    // Template lines 0 to 46; the page format uses no others.
    static constexpr std::size_t kTemplateLines = 47;

    // Fills the template at once, so a page written before start-up has run
    // FillTemplate is still a whole page.
    MapPageText();

    // Stores the 47 template lines; always true.
    bool FillTemplate();

    // The page for a route, with the map centre and the marker at `marker`.
    // The route's points are items "new google.maps.LatLng(lat,lon)"
    // separated by "," and CR LF; every line of the page ends with CR LF.
    std::string Page(std::span<const GeoPoint> route, const GeoPoint& marker) const;
    // The same for a route whose items are written already (MapPageRoute).
    std::string Page(std::string_view routeItems, const GeoPoint& marker) const;

    // A coordinate as the page writes it: the general number format cut
    // after six decimals ("25.058983", "121.5", "1.5E+20", "1.2345E-");
    // 0 as "0.000000", -0 as "-0.000000"; "NaN" for a number that is not
    // finite. This is how the log reader writes GpsLat and GpsLon (whose
    // numbers are 0 or -0 where the texts have no decimals), so a page
    // written from a recording's numbers says what its texts say.
    static void AppendCoordinate(std::string& out, double degrees);

    const std::array<std::string, kTemplateLines>& Template() const { return template_; }

    // "https://" + the map service's host (fixed when the program is built)
    // + "/maps/api/js?v=3.exp&sensor=false".
    static std::string ScriptAddress();

private:
    std::array<std::string, kTemplateLines> template_;
};

// The route's items as the page writes them, kept from one page to the
// next: the readout writes a page every second whose route has grown by a
// point, and only the new points are written.
class MapPageRoute {
public:
    // The items of `route`, separated by "," and CR LF, the last one without.
    const std::string& Items(std::span<const GeoPoint> route);

private:
    std::vector<GeoPoint> points_; // the points items_ holds
    std::string items_;
};

} // namespace vireo
