#include "map/tiles/TileDiskCache.h"

namespace vireo::tiles {
TileDiskCache::TileDiskCache(std::string folder, std::uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {}
std::optional<CachedTile> TileDiskCache::Get(int, int, int) const {
    return std::nullopt;
}
bool TileDiskCache::Put(int, int, int, const CachedTile&) {
    return false;
}
void TileDiskCache::Refresh(int, int, int, long long) {}
std::uint64_t TileDiskCache::Bytes() const {
    return 0;
}
std::string TileDiskCache::DefaultFolder(const char*, const char*) {
    return {};
}
} // namespace vireo::tiles
