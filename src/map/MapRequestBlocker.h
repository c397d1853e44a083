#pragma once
// Keeps the map page's requests on this machine: the page asks for the map
// service's script, which the offline map replaces. Only local schemes pass,
// plus the raster tile server when one was configured when building.

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace vireo {

class MapRequestBlocker : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // tileUrl: the tile address template; its scheme, host and port may pass
    // too. Empty: only local schemes.
    explicit MapRequestBlocker(const QString& tileUrl, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // file, qrc, data and blob, and the tile server's origin.
    bool Allows(const QUrl& url) const;

    int BlockedCount() const { return blocked_.load(); }

private:
    bool IsTileHost(const QString& host) const;

    QUrl tileOrigin_;
    std::atomic<int> blocked_{0};
};

} // namespace vireo
