#include "map/MapRequestBlocker.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlScheme>

namespace vireo {

namespace {

// A scheme the program registered with the engine: its own handler answers it.
bool IsOwnScheme(const QString& scheme) {
    return !scheme.isEmpty() &&
           !QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

} // namespace

MapRequestBlocker::MapRequestBlocker(const QString& tileUrl, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {
    SetTileUrl(tileUrl);
}

void MapRequestBlocker::SetTileUrl(const QString& tileUrl) {
    // The template's {z}/{x}/{y} make it an invalid URL as a whole; its
    // origin is all that matters here.
    const QUrl url(QString(tileUrl)
                       .replace(QLatin1Char('{'), QLatin1Char('_'))
                       .replace(QLatin1Char('}'), QLatin1Char('_')));
    // Only a scheme the program answers itself: the page reaches no server.
    const QMutexLocker lock(&mutex_);
    tileOrigin_.clear();
    if (url.isValid() && IsOwnScheme(url.scheme()) && !url.host().isEmpty())
        tileOrigin_ = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                   QUrl::RemoveUserInfo);
}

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
    // Tiles: only from the scheme the program answers itself (never a
    // server), and only the tile host of the template the page was given.
    const QMutexLocker lock(&mutex_);
    return !tileOrigin_.isEmpty() && scheme == tileOrigin_.scheme() &&
           url.host() == tileOrigin_.host() && url.port(-1) == tileOrigin_.port(-1);
}

void MapRequestBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Allows(info.requestUrl())) {
        info.block(true);
        ++blocked_;
    }
}

} // namespace vireo
