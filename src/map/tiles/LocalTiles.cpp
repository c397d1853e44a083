#include "map/tiles/LocalTiles.h"

#include <QPointer>
#include <cstdio>

namespace vireo::tiles {

LocalTiles::LocalTiles(std::shared_ptr<TileSource> source, std::string name, QObject* parent)
    : TileProvider(parent), source_(std::move(source)), name_(std::move(name)) {
    // One reader: the open comes first, then the tiles in the order the page
    // asks for them.
    reader_.setMaxThreadCount(1);
    reader_.setExpiryTimeout(-1);
    std::shared_ptr<TileSource> opening = source_;
    reader_.start([this, opening] {
        opening->Open();
        const bool usable = opening->Problem().empty();
        const TileRange range = opening->Range();
        QMetaObject::invokeMethod(
            this,
            [this, usable, range] {
                open_ = true;
                usable_ = usable;
                range_ = range;
                NoteProblem();
                emit SourceOpened();
            },
            Qt::QueuedConnection);
    });
}

LocalTiles::~LocalTiles() {
    reader_.clear();
    source_->Stop();
    reader_.waitForDone();
}

void LocalTiles::Fetch(int z, int x, int y, QObject* requester, Done done) {
    QPointer<QObject> waiting(requester);
    std::shared_ptr<TileSource> source = source_;
    reader_.start([this, z, x, y, waiting, source, done = std::move(done)]() mutable {
        std::optional<Tile> tile = source->Read(z, x, y);
        // Back on the window's thread (a call queued for an object that is
        // deleted meanwhile is dropped with it); by then the page may have
        // dropped the tile.
        QMetaObject::invokeMethod(
            this,
            [this, waiting, tile = std::move(tile), done = std::move(done)]() mutable {
                if (!tile && open_)
                    NoteProblem();
                if (waiting)
                    done(std::move(tile));
            },
            Qt::QueuedConnection);
    });
}

void LocalTiles::NoteProblem() {
    if (reported_)
        return;
    const std::string problem = source_->Problem();
    if (problem.empty())
        return;
    reported_ = true;
    std::fprintf(stderr, "vireo: tiles from %s: %s; the map shows its plain ground\n",
                 name_.c_str(), problem.c_str());
}

} // namespace vireo::tiles
