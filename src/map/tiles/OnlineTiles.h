#pragma once
// Tiles from an online raster tile server, kept in a disk cache.
//
// Only the tiles the page asks for are fetched, one request per tile however
// many wait for it, with our own User-Agent and no cache-busting headers. A
// fresh cached tile is answered without asking the server; a stale one is
// revalidated (If-None-Match / If-Modified-Since) and a 304 keeps it. When
// the server cannot be reached or fails, the cache answers even with stale
// tiles and the rest is the ground; a failed server is not asked again for
// a while (Backoff), and its failure is said once on stderr, not per tile.
// A tile answer larger than kMaxTileBytes, silent for longer than the
// transfer timeout or not whole by the deadline, redirected to another scheme
// or host, or whose bytes are no picture is the ground; a deadline missed
// counts as the server's failure.
//
// A request carries nothing about the user: the User-Agent, what it accepts
// and a kept tile's validators. No cookie is kept or sent, and the language
// header Qt would fill from the user's locale is the same for everyone.

#include "map/tiles/TileDiskCache.h"
#include "map/tiles/TileFreshness.h"
#include "map/tiles/TileProvider.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

class QNetworkReply;

namespace vireo::tiles {

class OnlineTiles : public TileProvider {
    Q_OBJECT
public:
    // cache may be null (no disk cache: every tile is fetched).
    OnlineTiles(std::string urlTemplate, std::shared_ptr<TileDiskCache> cache, QByteArray userAgent,
                QObject* parent = nullptr);
    ~OnlineTiles() override;

    void Fetch(int z, int x, int y, QObject* requester, Done done) override;

    // Milliseconds a request may go without data.
    void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
    // Milliseconds a request may take in all, however its data trickles in.
    void SetDeadlineMs(int ms) { deadlineMs_ = ms; }
    int NetworkRequests() const { return networkRequests_; }

private:
    struct Waiter {
        QPointer<QObject> requester;
        Done done;
    };
    struct Pending {
        int z = 0, x = 0, y = 0;
        std::optional<CachedTile> cached; // what to fall back on
        std::vector<Waiter> waiters;
        QNetworkReply* reply = nullptr;
        bool tooLarge = false;
        bool offHost = false;
        bool late = false;
    };
    using Key = quint64;
    static Key KeyOf(int z, int x, int y);

    void Cached(Key key, std::optional<CachedTile> cached);
    void StartRequest(Key key);
    void Finished(Key key);
    void Answer(Key key, std::optional<Tile> tile);
    void Dropped(QObject* requester);
    void ServerFailed(const QString& why);
    void ServerWorked();
    long long NowMs() const { return clock_.elapsed(); }

    std::string template_;
    QUrl origin_;
    std::shared_ptr<TileDiskCache> cache_;
    QByteArray userAgent_;
    QNetworkAccessManager network_;
    QThreadPool disk_;
    QHash<Key, Pending> pending_;
    Backoff backoff_;
    QElapsedTimer clock_;
    bool reported_ = false;
    int timeoutMs_ = 10000;
    int deadlineMs_ = 15000;
    int networkRequests_ = 0;
};

} // namespace vireo::tiles
