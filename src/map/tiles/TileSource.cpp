#include "map/tiles/TileSource.h"

namespace vireo::tiles {

TileSourceSpec ParseTileSource(std::string_view) {
    return {};
}
std::string SniffImageType(std::string_view) {
    return {};
}
bool IsTileAddress(int z, int x, int y) {
    if (z < 0 || z > kMaxZoom || x < 0 || y < 0)
        return false;
    const long long side = 1LL << z;
    return x < side && y < side;
}
std::string PlainAttribution(std::string_view) {
    return {};
}
std::string TileUrl(std::string_view, int, int, int) {
    return {};
}

} // namespace vireo::tiles
