#include "map/tiles/MapTiles.h"

#include "map/TileScheme.h"
#include "map/tiles/LocalTiles.h"
#include "map/tiles/OnlineTiles.h"
#include "map/tiles/TileDiskCache.h"
#include "map/tiles/TileSchemeHandler.h"

#include <cstdint>
#include <cstdio>

namespace vireo::tiles {

namespace {

void SayGround(const std::string& problem) {
    std::fprintf(stderr, "vireo: %s; the map shows its plain ground\n", problem.c_str());
}

// Each online source keeps its tiles in a folder of its own under the cache
// folder: tiles of one server are never shown for another's. Named after the
// server (letters, digits, dots and dashes only) and a hash of the whole
// template.
std::string SourceFolder(const std::string& urlTemplate) {
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : urlTemplate) {
        hash ^= c;
        hash *= 16777619u;
    }
    std::string host;
    const std::size_t start = urlTemplate.find("://");
    for (std::size_t i = start == std::string::npos ? 0 : start + 3;
         i < urlTemplate.size() && urlTemplate[i] != '/' && host.size() < 64; ++i) {
        const char c = urlTemplate[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        host += plain ? c : '_';
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return host + suffix;
}

} // namespace

MapTiles::MapTiles(const TileChoice& choice, const std::string& cacheFolder,
                   const QByteArray& userAgent, QObject* parent)
    : QObject(parent) {
    const TileSourceSpec& source = choice.source;
    if (!source.problem.empty()) {
        SayGround(source.problem);
        return;
    }
    switch (source.kind) {
    case TileSourceSpec::Kind::None:
        return;
    case TileSourceSpec::Kind::Url: {
        std::shared_ptr<TileDiskCache> cache;
        if (!cacheFolder.empty() && choice.cacheBytes > 0)
            cache = std::make_shared<TileDiskCache>(SourceCacheFolder(cacheFolder, source.value),
                                                    choice.cacheBytes);
        provider_ = std::make_unique<OnlineTiles>(source.value, std::move(cache), userAgent);
        layer_.minZoom = 0;
        layer_.maxNativeZoom = 19;
        layer_.attribution = choice.attribution;
        layer_.attributionUrl = choice.attributionUrl;
        break;
    }
    case TileSourceSpec::Kind::Mbtiles:
    case TileSourceSpec::Kind::Folder: {
        // Opened on the provider's worker: a large or hostile file cannot
        // hold up the window. The page gets the tiles' layer once they can
        // be served; until then it draws the ground.
        std::shared_ptr<TileSource> local =
            source.kind == TileSourceSpec::Kind::Mbtiles
                ? std::shared_ptr<TileSource>(MbtilesFile(source.value))
                : std::shared_ptr<TileSource>(TileFolder(source.value));
        auto provider = std::make_unique<LocalTiles>(std::move(local), source.value);
        LocalTiles* opened = provider.get();
        connect(opened, &LocalTiles::SourceOpened, this, [this, opened] {
            if (!opened->Usable())
                return; // said on stderr; the ground stays
            const TileRange range = opened->Range();
            layer_.url = kTileUrlTemplate;
            layer_.minZoom = range.minZoom;
            layer_.maxNativeZoom = range.maxZoom;
            layer_.attribution = range.attribution;
            emit LayerChanged(layer_);
        });
        provider_ = std::move(provider);
        handler_ = std::make_unique<TileSchemeHandler>(*provider_);
        return;
    }
    }
    layer_.url = kTileUrlTemplate;
    handler_ = std::make_unique<TileSchemeHandler>(*provider_);
}

MapTiles::~MapTiles() = default;

std::string MapTiles::SourceCacheFolder(const std::string& cacheFolder,
                                        const std::string& urlTemplate) {
    return cacheFolder + "/" + SourceFolder(urlTemplate);
}

QWebEngineUrlSchemeHandler* MapTiles::Handler() const {
    return handler_.get();
}

bool MapTiles::Opening() const {
    const auto* local = dynamic_cast<const LocalTiles*>(provider_.get());
    return local != nullptr && !local->Open();
}

} // namespace vireo::tiles
