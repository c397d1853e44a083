#include "map/tiles/TileSchemeHandler.h"

#include "map/tiles/TileProvider.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace vireo::tiles {

namespace {

// "vireotile://tiles/Z/X/Y" with plain decimal numbers; anything else is no
// tile (the page never asks for one, a stray request gets the ground).
bool ParseTileUrl(const QUrl& url, int& z, int& x, int& y) {
    if (url.host() != QLatin1String("tiles") || url.hasQuery() || url.hasFragment())
        return false;
    const QStringList parts = url.path().split(QLatin1Char('/'));
    if (parts.size() != 4 || !parts[0].isEmpty())
        return false;
    int* out[] = {&z, &x, &y};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i + 1];
        if (part.isEmpty() || part.size() > 10)
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        bool ok = false;
        *out[i] = part.toInt(&ok);
        if (!ok)
            return false;
    }
    return IsTileAddress(z, x, y);
}

} // namespace

TileSchemeHandler::TileSchemeHandler(TileProvider& provider, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), provider_(provider) {}

void TileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    QElapsedTimer clock;
    clock.start();
    int z = 0, x = 0, y = 0;
    if (job->requestMethod() != "GET" || !ParseTileUrl(job->requestUrl(), z, x, y)) {
        ++ground_;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        emit Answered(false, clock.nsecsElapsed());
        return;
    }
    // The page drops tiles it no longer needs (a pan, a zoom): the engine
    // then deletes the job, maybe long before the tile is here.
    QPointer<QWebEngineUrlRequestJob> waiting(job);
    provider_.Fetch(z, x, y, job, [this, waiting, clock](std::optional<Tile> tile) {
        if (!waiting)
            return;
        if (!tile) {
            ++ground_;
            waiting->fail(QWebEngineUrlRequestJob::UrlNotFound);
            emit Answered(false, clock.nsecsElapsed());
            return;
        }
        // The engine reads the device on its own thread: it holds its own
        // copy of the bytes, is filled before it is handed over, and goes
        // with the job.
        auto* body = new QBuffer(waiting);
        body->setData(QByteArray::fromStdString(tile->bytes));
        body->open(QIODevice::ReadOnly);
        ++served_;
        waiting->reply(QByteArray::fromStdString(tile->mimeType), body);
        emit Answered(true, clock.nsecsElapsed());
    });
}

} // namespace vireo::tiles
