#include "map/MapRequestBlocker.h"

#include "map/TileScheme.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWebEngineUrlRequestInfo>

namespace vireo {

MapRequestBlocker::MapRequestBlocker(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

void MapRequestBlocker::SetPage(const QString& pagePath) {
    const QString page = QDir::cleanPath(pagePath);
    const QMutexLocker lock(&mutex_);
    page_ = page;
    marker_ = QDir::cleanPath(QFileInfo(page).path() + QStringLiteral("/maker.ico"));
}

bool MapRequestBlocker::Allows(const QUrl& url) const {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob"))
        return true;
    if (scheme == QLatin1String("file")) {
        if (!url.host().isEmpty())
            return false;
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QMutexLocker lock(&mutex_);
        return !page_.isEmpty() && (path == page_ || path == marker_);
    }
    // The engine may or may not show us these; either way they are
    // answered by the program, never fetched by the engine.
    return scheme == QString::fromLatin1(kTileScheme);
}

void MapRequestBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Allows(info.requestUrl())) {
        info.block(true);
        ++blocked_;
    }
}

} // namespace vireo
