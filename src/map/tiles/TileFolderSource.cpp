#include "map/tiles/TileSource.h"

namespace vireo::tiles {
namespace {
class Broken final : public TileSource {
public:
    std::optional<Tile> Read(int, int, int) override { return std::nullopt; }
    TileRange Range() const override { return {}; }
    std::string Problem() const override { return "not written yet"; }
};
} // namespace
std::unique_ptr<TileSource> OpenTileFolder(const std::string&) {
    return std::make_unique<Broken>();
}
} // namespace vireo::tiles
