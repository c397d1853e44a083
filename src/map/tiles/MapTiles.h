#pragma once
// The map's tiles for one run: opens the chosen source, says once on stderr
// when it cannot be used (the map then shows its plain ground), and hands the
// map view its layer and the handler of the tile scheme. A local source is
// opened off the window's thread: until it is open the layer is the plain
// ground, then LayerChanged brings its tiles.

#include "map/MapTileLayer.h"
#include "map/tiles/TileChoice.h"

#include <QObject>
#include <memory>
#include <string>

class QWebEngineUrlSchemeHandler;

namespace vireo::tiles {

class TileProvider;
class TileSchemeHandler;

class MapTiles : public QObject {
    Q_OBJECT
public:
    // cacheFolder: where online tiles are kept ("" keeps none). userAgent:
    // what the program calls itself to a tile server.
    MapTiles(const TileChoice& choice, const std::string& cacheFolder, const QByteArray& userAgent,
             QObject* parent = nullptr);
    ~MapTiles() override;

    // Where the tiles of the online source urlTemplate are kept under
    // cacheFolder: a folder of its own, so that no server's tiles are shown
    // for another's.
    static std::string SourceCacheFolder(const std::string& cacheFolder,
                                         const std::string& urlTemplate);

    const MapTileLayer& Layer() const { return layer_; }
    // True while a local source is still being opened.
    bool Opening() const;
    // nullptr when there is nothing to draw but the ground.
    QWebEngineUrlSchemeHandler* Handler() const;
    TileSchemeHandler* SchemeHandler() const { return handler_.get(); }
    TileProvider* Provider() const { return provider_.get(); }

signals:
    // The layer once a local source is open and can serve.
    void LayerChanged(const vireo::MapTileLayer& layer);

private:
    MapTileLayer layer_;
    std::unique_ptr<TileProvider> provider_;
    std::unique_ptr<TileSchemeHandler> handler_;
};

} // namespace vireo::tiles
