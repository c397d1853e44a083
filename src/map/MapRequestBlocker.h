#pragma once
// Keeps the map page's requests on this machine: the page asks for the map
// service's script, which the offline map replaces. Only the page itself,
// the marker picture beside it and what the program carries (qrc, data,
// blob) pass, plus the raster tiles when a source was configured: its
// server, or the program's own scheme that answers them. No other file of
// the disk is read by a page.

#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace vireo {

class MapRequestBlocker : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // tileUrl: the tile address template (http, https or a scheme the
    // program registered); its scheme, host and port may pass too. Empty:
    // only local schemes.
    explicit MapRequestBlocker(const QString& tileUrl, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The page file shown from now on (a full path): it and the maker.ico in
    // its folder are the files a page may load.
    void SetPage(const QString& pagePath);

    // The page and its marker picture; qrc, data and blob; the tile
    // server's origin.
    bool Allows(const QUrl& url) const;

    int BlockedCount() const { return blocked_.load(); }

private:
    bool IsTileHost(const QString& host) const;

    QUrl tileOrigin_;
    mutable QMutex mutex_; // the engine may ask from another thread
    QString page_;
    QString marker_;
    std::atomic<int> blocked_{0};
};

} // namespace vireo
