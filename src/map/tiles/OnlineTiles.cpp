/*
 * Fetches map tiles from an online server for waiting requesters, with a disk cache in front of
 * it. Fetch merges requests for the same tile into one pending entry and looks the tile up in the
 * cache on a one-thread pool. The result comes back on the object's thread in Cached, which
 * answers from a fresh cached copy, from any copy while the backoff forbids trying, or else starts
 * a network request. Finished sorts out the reply's outcome, updates the backoff, stores good
 * tiles on disk and hands the result to Answer, which calls every requester still alive. Dropped
 * and the destructor stop transfers that no one waits for any more.
 */
#include "map/tiles/OnlineTiles.h"

#include "map/tiles/TileDiskCache.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cstdio>

namespace vireo::tiles {

namespace {

long long UnixNow() {
    return QDateTime::currentSecsSinceEpoch();
}

std::string Header(QNetworkReply* reply, const char* name) {
    return reply->rawHeader(name).toStdString();
}

// Any scheme but https is given port 80.
int DefaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

// A redirect may only lead to another path of the same server.
bool SameServer(const QUrl& a, const QUrl& b) {
    // Ports are compared with each scheme's default filled in, so an https URL with an explicit
    // :443 matches one with no port, while a move from http to https differs in scheme and is
    // refused.
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(DefaultPort(a.scheme())) == b.port(DefaultPort(b.scheme()));
}

// A tile server gets no cookie back, whatever it sets: one would let it tell
// this viewer's requests apart from anyone else's across the places looked at.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

OnlineTiles::OnlineTiles(std::string urlTemplate, std::shared_ptr<TileDiskCache> cache,
                         QByteArray userAgent, QObject* parent)
    : TileProvider(parent), template_(std::move(urlTemplate)), cache_(std::move(cache)),
      userAgent_(std::move(userAgent)) {
    // The URL of tile 0/0/0 stands for the server: removing path, query, fragment and user info
    // leaves only scheme, host and port, and that is all ServerFailed prints.
    const QUrl sample(QString::fromStdString(TileUrl(template_, 0, 0, 0)));
    origin_ = sample.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                              QUrl::RemoveUserInfo);
    // The cache is ours (TileDiskCache): the manager keeps none, so it never
    // adds headers of its own about caching.
    network_.setCache(nullptr);
    // The jar is a child of network_, so it lives exactly as long as the manager.
    network_.setCookieJar(new NoCookies(&network_));
    // With one disk thread, cache reads and writes never run at the same time.
    disk_.setMaxThreadCount(1);
    clock_.start();
}

OnlineTiles::~OnlineTiles() {
    // Each reply is disconnected before it is aborted, so the finished signal that abort brings
    // cannot reach Finished while the object is being destroyed.
    for (Pending& p : pending_)
        if (p.reply) {
            p.reply->disconnect(this);
            p.reply->abort();
        }
    // Disk tasks capture this; waiting here keeps any of them from running after the object is
    // gone.
    disk_.waitForDone();
}

OnlineTiles::Key OnlineTiles::KeyOf(int z, int x, int y) {
    // Packs the address into one key: z=3, x=5, y=2 gives (3<<58)|(5<<29)|2. The fields stay apart
    // while x and y are below 2^29.
    return (static_cast<Key>(z) << 58) | (static_cast<Key>(x) << 29) | static_cast<Key>(y);
}

void OnlineTiles::Fetch(int z, int x, int y, QObject* requester, Done done) {
    const Key key = KeyOf(z, x, y);
    // UniqueConnection makes a requester that asks for many tiles connect to Dropped only once.
    if (requester)
        connect(requester, &QObject::destroyed, this, &OnlineTiles::Dropped, Qt::UniqueConnection);
    // This is tested before operator[], which creates the entry.
    const bool known = pending_.contains(key);
    Pending& p = pending_[key];
    p.waiters.push_back({QPointer<QObject>(requester), std::move(done)});
    if (known)
        return; // one request however many wait
    p.z = z;
    p.x = x;
    p.y = y;
    // With no cache the path goes straight to Cached with nothing found, so the backoff applies
    // the same way.
    if (!cache_) {
        Cached(key, std::nullopt);
        return;
    }
    std::shared_ptr<TileDiskCache> cache = cache_;
    // The lookup runs on the disk thread, and its result is posted back queued, so Cached runs on
    // this object's thread.
    disk_.start([this, cache, key, z, x, y] {
        std::optional<CachedTile> cached = cache->Get(z, x, y);
        QMetaObject::invokeMethod(
            this,
            [this, key, cached = std::move(cached)]() mutable { Cached(key, std::move(cached)); },
            Qt::QueuedConnection);
    });
}

void OnlineTiles::Cached(Key key, std::optional<CachedTile> cached) {
    auto it = pending_.find(key);
    if (it == pending_.end())
        return;
    Pending& p = *it;
    // Requesters destroyed during the disk lookup leave here. Dropped keeps entries that have no
    // reply yet, so they end up here.
    std::erase_if(p.waiters, [](const Waiter& w) { return !w.requester; });
    if (p.waiters.empty()) {
        pending_.erase(it); // the page no longer wants it: nothing to fetch
        return;
    }
    p.cached = std::move(cached);
    // A copy fresh until second 1000 is served at second 999 with no request. At 1000 it is stale
    // and gets revalidated.
    if (p.cached && p.cached->freshUntil > UnixNow()) {
        Answer(key, p.cached->tile);
        return;
    }
    if (!backoff_.MayTry(NowMs())) {
        // A server that failed a moment ago: what the cache holds, stale or
        // not, and the ground for the rest, at no cost.
        Answer(key, p.cached ? std::optional<Tile>(p.cached->tile) : std::nullopt);
        return;
    }
    StartRequest(key);
}

void OnlineTiles::StartRequest(Key key) {
    Pending& p = pending_[key];
    QNetworkRequest request(QUrl(QString::fromStdString(TileUrl(template_, p.z, p.x, p.y))));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
    request.setRawHeader("Accept", "image/png, image/jpeg, image/webp");
    // Qt's HTTP stack adds the user's languages to every request that names
    // none (de-DE,en,*); "any" tells a tile server nothing.
    request.setRawHeader("Accept-Language", "*");
    // A stale cached copy turns the request into a revalidation, and a 304 then lets Finished keep
    // the copy.
    if (p.cached) {
        if (!p.cached->etag.empty())
            request.setRawHeader("If-None-Match", QByteArray::fromStdString(p.cached->etag));
        if (!p.cached->lastModified.empty())
            request.setRawHeader("If-Modified-Since",
                                 QByteArray::fromStdString(p.cached->lastModified));
    }
    // Under this policy Qt follows a redirect only after redirectAllowed is emitted, which the
    // handler below does for the same server alone, for at most three hops.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    request.setTransferTimeout(timeoutMs_);
    // Every hop is compared with this first URL, not with the hop before it.
    const QUrl asked = request.url();

    QNetworkReply* reply = network_.get(request);
    ++networkRequests_;
    p.reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, key, reply, asked](const QUrl& to) {
        if (SameServer(asked, to)) {
            emit reply->redirectAllowed();
            return;
        }
        // The flag set before each abort tells Finished why the reply ended.
        auto it = pending_.find(key);
        if (it != pending_.end())
            it->offHost = true;
        reply->abort();
    });
    // This runs on the headers and on each piece of body. A Content-Length or buffered data above
    // kMaxTileBytes aborts the transfer before more arrives.
    const auto tooLarge = [this, key, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() <= static_cast<qint64>(kMaxTileBytes) &&
            (!length.isValid() || length.toLongLong() <= static_cast<qint64>(kMaxTileBytes)))
            return;
        auto it = pending_.find(key);
        if (it != pending_.end())
            it->tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, tooLarge);
    connect(reply, &QNetworkReply::readyRead, this, tooLarge);
    connect(reply, &QNetworkReply::finished, this, [this, key] { Finished(key); });
    // The transfer timeout waits only for silence: a server that sends a
    // byte now and then would hold the tile for ever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, key, reply] {
        auto it = pending_.find(key);
        if (it != pending_.end())
            it->late = true;
        reply->abort();
    });
    // deadlineMs_ bounds the whole transfer. The timer is a child of the reply, so deleting the
    // reply cancels it.
    deadline->start(deadlineMs_);
}

void OnlineTiles::Finished(Key key) {
    auto it = pending_.find(key);
    // Finished acts only while the entry still holds its reply, and clears it at once so that a
    // second call does nothing.
    if (it == pending_.end() || !it->reply)
        return;
    QNetworkReply* reply = it->reply;
    it->reply = nullptr;
    // deleteLater is used rather than delete because this runs inside the reply's own finished
    // signal.
    reply->deleteLater();
    Pending& p = *it;
    // The cached copy is taken before any exit: every failure below answers with it, stale or not.
    const std::optional<Tile> fallback =
        p.cached ? std::optional<Tile>(p.cached->tile) : std::nullopt;
    std::erase_if(p.waiters, [](const Waiter& w) { return !w.requester; });
    if (p.waiters.empty()) {
        pending_.erase(it); // dropped by the page, maybe aborted for that
        return;
    }
    // A redirect to another server or an oversized tile is reported but, unlike a deadline, a
    // missing answer or a bad status, does not count against the backoff.
    if (p.offHost) {
        ServerFailed(QStringLiteral("a tile was redirected to another server"));
        Answer(key, fallback);
        return;
    }
    if (p.late) {
        backoff_.Failed(NowMs());
        ServerFailed(QStringLiteral("no whole tile within %1 s").arg(deadlineMs_ / 1000.0));
        Answer(key, fallback);
        return;
    }
    if (p.tooLarge) {
        ServerFailed(QStringLiteral("a tile larger than %1 bytes").arg(kMaxTileBytes));
        Answer(key, fallback);
        return;
    }
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) {
        // No answer at all: unreachable, refused, timed out.
        backoff_.Failed(NowMs());
        ServerFailed(reply->errorString());
        Answer(key, fallback);
        return;
    }
    const int status = statusValue.toInt();
    const long long now = UnixNow();
    const std::string cacheControl = Header(reply, "Cache-Control");
    const long long freshUntil =
        FreshUntil(now, cacheControl, Header(reply, "Expires"), Header(reply, "Date"));
    // A 304 with no cached copy falls through to the status != 200 branch and counts as a failure.
    if (status == 304 && p.cached) {
        backoff_.Succeeded();
        if (cache_) {
            std::shared_ptr<TileDiskCache> cache = cache_;
            const int z = p.z, x = p.x, y = p.y;
            // The new freshUntil is handed to the cache on the disk thread.
            disk_.start([cache, z, x, y, freshUntil] { cache->Refresh(z, x, y, freshUntil); });
        }
        Answer(key, fallback);
        return;
    }
    if (status == 404 || status == 410) {
        backoff_.Succeeded(); // a server without that tile: the ground there
        Answer(key, std::nullopt);
        return;
    }
    if (status != 200) {
        backoff_.Failed(NowMs());
        ServerFailed(QStringLiteral("HTTP status %1").arg(status));
        Answer(key, fallback);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // The answer began but broke off (silent too long, the connection
        // lost): the part that came is no tile.
        backoff_.Failed(NowMs());
        ServerFailed(reply->errorString());
        Answer(key, fallback);
        return;
    }
    // Reading one byte past the limit is what lets the size test below see an oversized body.
    const QByteArray body = reply->read(static_cast<qint64>(kMaxTileBytes) + 1);
    Tile tile;
    tile.bytes.assign(body.constData(), static_cast<std::size_t>(body.size()));
    tile.mimeType = SniffImageType(tile.bytes);
    // The type comes from the bytes alone, so a body that is no known picture is neither shown nor
    // stored, even with status 200.
    if (body.size() > static_cast<qsizetype>(kMaxTileBytes) || tile.mimeType.empty()) {
        ServerFailed(body.size() > static_cast<qsizetype>(kMaxTileBytes)
                         ? QStringLiteral("a tile larger than %1 bytes").arg(kMaxTileBytes)
                         : QStringLiteral("an answer that is no PNG, JPEG or WebP picture"));
        Answer(key, fallback);
        return;
    }
    backoff_.Succeeded();
    // MayStore decides from Cache-Control whether the tile may be kept; the tile is answered
    // either way.
    if (cache_ && MayStore(cacheControl)) {
        CachedTile stored;
        stored.tile = tile;
        stored.etag = Header(reply, "ETag");
        stored.lastModified = Header(reply, "Last-Modified");
        stored.freshUntil = freshUntil;
        std::shared_ptr<TileDiskCache> cache = cache_;
        const int z = p.z, x = p.x, y = p.y;
        disk_.start([cache, z, x, y, stored = std::move(stored)] { cache->Put(z, x, y, stored); });
    }
    Answer(key, std::move(tile));
}

void OnlineTiles::Answer(Key key, std::optional<Tile> tile) {
    auto it = pending_.find(key);
    if (it == pending_.end())
        return;
    // The waiters are moved out and the entry erased before any callback runs. A callback that
    // fetches the same tile again then starts a new entry instead of joining this finished one.
    // Each waiter gets the same tile.
    std::vector<Waiter> waiters = std::move(it->waiters);
    pending_.erase(it);
    for (Waiter& w : waiters)
        if (w.requester)
            w.done(tile);
}

// A request the page dropped: when no one waits for a tile any more, its
// transfer stops.
void OnlineTiles::Dropped(QObject* requester) {
    // Replies are collected and aborted only after the loop: abort can lead to Finished, which
    // erases from pending_, and that must not happen while the loop walks it.
    std::vector<QNetworkReply*> abandoned;
    for (Pending& p : pending_) {
        // Both tests are needed so that the waiter goes whether its QPointer is already cleared or
        // still points at the dying requester.
        std::erase_if(p.waiters, [requester](const Waiter& w) {
            return !w.requester || w.requester == requester;
        });
        // Entries still waiting on the disk have no reply; Cached finds them empty and erases
        // them.
        if (p.waiters.empty() && p.reply)
            abandoned.push_back(p.reply);
    }
    for (QNetworkReply* reply : abandoned)
        reply->abort(); // finished follows, and finds no one waiting
}

void OnlineTiles::ServerFailed(const QString& why) {
    // Only the first failure is printed. reported_ is not cleared again here, so later failures of
    // any kind stay silent.
    if (reported_)
        return;
    reported_ = true;
    std::fprintf(stderr,
                 "vireo: tile server %s: %s; the map shows the tiles it has kept and its plain "
                 "ground\n",
                 origin_.toString().toLocal8Bit().constData(), why.toLocal8Bit().constData());
}

void OnlineTiles::ServerWorked() {
    // Resets the backoff as a good answer does, and leaves reported_ as it is.
    backoff_.Succeeded();
}

} // namespace vireo::tiles
