#pragma once
// Keeps the map page's requests on this machine: the page asks for the map
// service's script, which the offline map replaces. Only the page itself,
// the marker picture beside it, what the program carries (qrc, data, blob)
// and the program's own tile scheme (answered by the program, see
// TileScheme.h) pass. Nothing remote and no other file of the disk is
// reached by a page.

#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace vireo {

class MapRequestBlocker : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // tileUrl: the tile address template the page is given; when it is a
    // scheme the program registered (and answers itself), its scheme and
    // host pass too. Empty, or a server's address: no tiles pass.
    explicit MapRequestBlocker(const QString& tileUrl, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The tile address template the page is given from now on.
    void SetTileUrl(const QString& tileUrl);

    // The page file shown from now on (a full path): it and the maker.ico in
    // its folder are the files a page may load.
    void SetPage(const QString& pagePath);

    // The page and its marker picture; qrc, data and blob; the tiles of the
    // program's own scheme.
    bool Allows(const QUrl& url) const;

    int BlockedCount() const { return blocked_.load(); }

private:
    mutable QMutex mutex_; // the engine may ask from another thread
    QString page_;
    QString marker_;
    QUrl tileOrigin_;
    std::atomic<int> blocked_{0};
};

} // namespace vireo
