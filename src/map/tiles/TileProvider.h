#pragma once
// The window's side of a tile source: asked for one tile at a time by the
// page's tile requests, it answers on the window's thread, at once or later,
// never blocking it.

#include "map/tiles/TileSource.h"

#include <QObject>
#include <functional>
#include <optional>

namespace vireo::tiles {

class TileProvider : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<Tile>)>;
    using QObject::QObject;

    // Calls done once on this object's thread with the tile, or nullopt for
    // the ground. `requester` is who waits: once it is gone the answer is
    // dropped and the provider may stop working on it.
    virtual void Fetch(int z, int x, int y, QObject* requester, Done done) = 0;
};

} // namespace vireo::tiles
