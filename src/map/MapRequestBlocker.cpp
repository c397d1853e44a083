#include "map/MapRequestBlocker.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlScheme>

namespace vireo {

namespace {

bool IsRemoteScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A scheme the program registered with the engine: its own handler answers it.
bool IsOwnScheme(const QString& scheme) {
    return !scheme.isEmpty() && !QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

int DefaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
}

} // namespace

MapRequestBlocker::MapRequestBlocker(const QString& tileUrl, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {
    // The template's {z}/{x}/{y} make it an invalid URL as a whole; its
    // origin is all that matters here.
    const QUrl url(QString(tileUrl)
                       .replace(QLatin1Char('{'), QLatin1Char('_'))
                       .replace(QLatin1Char('}'), QLatin1Char('_')));
    if (url.isValid() && (IsRemoteScheme(url.scheme()) || IsOwnScheme(url.scheme())) &&
        !url.host().isEmpty())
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
    return !tileOrigin_.isEmpty() && scheme == tileOrigin_.scheme() && IsTileHost(url.host()) &&
           url.port(DefaultPort(scheme)) == tileOrigin_.port(DefaultPort(scheme));
}

// A "{s}." in front of the tile host stands for the servers "a", "b" and
// "c", which the map spreads its tile requests over.
bool MapRequestBlocker::IsTileHost(const QString& host) const {
    const QString tileHost = tileOrigin_.host();
    if (!tileHost.startsWith(QLatin1String("_s_.")))
        return host == tileHost;
    const QString rest = tileHost.mid(3);
    return host == QLatin1Char('a') + rest || host == QLatin1Char('b') + rest ||
           host == QLatin1Char('c') + rest;
}

void MapRequestBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Allows(info.requestUrl())) {
        info.block(true);
        ++blocked_;
    }
}

} // namespace vireo
