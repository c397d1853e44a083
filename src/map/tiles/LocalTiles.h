#pragma once
// Tiles from a local source (an MBTiles file, a tile folder): opened and read
// on a worker thread, so neither a slow disk nor a file that takes long to
// open ever holds up the window; handed back on the window's thread. The
// first problem the source reports is said once on stderr.

#include "map/tiles/TileProvider.h"

#include <QThreadPool>
#include <memory>
#include <string>

namespace vireo::tiles {

class LocalTiles : public TileProvider {
    Q_OBJECT
public:
    // source: not yet opened; it is opened on the worker before any tile is
    // read. name: how the source is called in the one line about a problem.
    LocalTiles(std::shared_ptr<TileSource> source, std::string name, QObject* parent = nullptr);
    // Stops the source (a query under way ends at once) and waits for the
    // worker.
    ~LocalTiles() override;

    void Fetch(int z, int x, int y, QObject* requester, Done done) override;

    // After SourceOpened: whether the source can serve, and what it covers.
    bool Open() const { return open_; }
    bool Usable() const { return usable_; }
    TileRange Range() const { return range_; }

signals:
    // On the window's thread, once the source has been opened (or failed to).
    void SourceOpened();

private:
    void NoteProblem();

    std::shared_ptr<TileSource> source_;
    std::string name_;
    bool reported_ = false;
    bool open_ = false;
    bool usable_ = false;
    TileRange range_;
    QThreadPool reader_;
};

} // namespace vireo::tiles
