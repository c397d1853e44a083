#include "map/MapPageWriter.h"

#include "base/Int16.h"

namespace vireo {

MapPageWriter::MapPageWriter(const MapPageText& text, PageFile& file, MapBrowserPort& browser,
                             MapState& state)
    : text_(text), file_(file), browser_(browser), state_(state) {}

bool MapPageWriter::Print_googleMap(const std::string& PrintData, const std::string& GxData,
                                    const std::string& Gydata) {
    state_.PageWriteCount = WrapAdd16(state_.PageWriteCount, 1);
    const auto written = file_.Write(text_.Page(PrintData, GxData, Gydata));
    if (!written)
        return false;
    PagePath_ = *written;
    // The browser is directed only after the rename, so whenever it reads
    // the file it finds the new page, and a page that could not be written
    // leaves the map as it was. A view showing this page already takes the
    // same texts in place.
    browser_.ShowPage(PagePath_, PrintData, GxData, Gydata);
    return true;
}

} // namespace vireo
