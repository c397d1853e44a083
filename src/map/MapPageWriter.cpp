#include "map/MapPageWriter.h"

#include "base/Int16.h"

namespace vireo {

MapPageWriter::MapPageWriter(const MapPageText& text, PageFile& file, MapBrowserPort& browser,
                             MapState& state)
    : text_(text), file_(file), browser_(browser), state_(state) {}

bool MapPageWriter::Write(std::span<const GeoPoint> route, const GeoPoint& marker) {
    state_.PageWriteCount = WrapAdd16(state_.PageWriteCount, 1);
    const auto written = file_.Write(text_.Page(route_.Items(route), marker));
    if (!written)
        return false;
    pagePath_ = *written;
    // The browser is directed only after the rename, so whenever it reads
    // the file it finds the new page, and a page that could not be written
    // leaves the map as it was. A view showing this page already takes the
    // same route and marker in place.
    browser_.ShowPage(pagePath_, route, marker);
    return true;
}

} // namespace vireo
