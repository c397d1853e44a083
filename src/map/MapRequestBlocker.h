#pragma once
// Keeps the map page's requests on this machine: the page asks for the map
// service's script, which the offline map replaces. Only the page itself,
// the marker picture beside it, what the program carries (qrc, data, blob)
// and our tile scheme (answered by the program, see TileScheme.h) pass.
// Nothing remote and no other file of the disk is reached by a page.

#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace vireo {

class MapRequestBlocker : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit MapRequestBlocker(QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The page file shown from now on (a full path): it and the maker.ico in
    // its folder are the files a page may load.
    void SetPage(const QString& pagePath);

    // The page and its marker picture; qrc, data and blob; our tile scheme.
    bool Allows(const QUrl& url) const;

    int BlockedCount() const { return blocked_.load(); }

private:
    mutable QMutex mutex_; // the engine may ask from another thread
    QString page_;
    QString marker_;
    std::atomic<int> blocked_{0};
};

} // namespace vireo
