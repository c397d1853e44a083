#pragma once
// Tiles from a local source (an MBTiles file, a tile folder): read on a
// worker thread so a slow disk never holds up the window, handed back on
// the window's thread. The first problem the source reports is said once
// on stderr.

#include "map/tiles/TileProvider.h"

#include <QThreadPool>
#include <memory>
#include <string>

namespace vireo::tiles {

class LocalTiles : public TileProvider {
    Q_OBJECT
public:
    // name: how the source is called in the one line about a problem.
    LocalTiles(std::shared_ptr<TileSource> source, std::string name, QObject* parent = nullptr);
    ~LocalTiles() override;

    void Fetch(int z, int x, int y, QObject* requester, Done done) override;

private:
    void NoteProblem();

    std::shared_ptr<TileSource> source_;
    std::string name_;
    bool reported_ = false;
    QThreadPool reader_;
};

} // namespace vireo::tiles
