#pragma once
// WebBrowser1: the web view that shows the map page, with our offline map
// script in place of the map service's.

#include "map/MapBrowserPort.h"

#include <QStringList>
#include <QWebEngineView>

class QWebEngineProfile;

namespace vireo {

class MapRequestBlocker;
class MapWebPage;

class MapBrowser : public QWebEngineView, public MapBrowserPort {
    Q_OBJECT
public:
    // The raster tile address configured when building (none by default).
    static QString ConfiguredTileUrl();

    explicit MapBrowser(QWidget* parent = nullptr);
    // tileUrl: a {z}/{x}/{y} template for raster tiles under the route, or ""
    // for none.
    MapBrowser(const QString& tileUrl, QWidget* parent);
    ~MapBrowser() override;

    // Loads the page file at path.
    void Navigate2(const std::string& path) override;
    // Loads the current page again from its file (no white flash, unlike
    // setting the page's HTML).
    void Refresh2() override;
    // True from the start of a load until it has finished.
    bool Busy() const override;

    // Script errors the pages have logged since the view was made (the first 100).
    const QStringList& ScriptErrors() const { return scriptErrors_; }
    const MapRequestBlocker& RequestBlocker() const { return *blocker_; }

signals:
    // Every console message of a page: level as QWebEnginePage's
    // JavaScriptConsoleMessageLevel.
    void ScriptMessage(int level, const QString& message, int line, const QString& source);

private:
    void NoteScriptMessage(int level, const QString& message, int line, const QString& source);

    MapWebPage* page_ = nullptr;
    MapRequestBlocker* blocker_ = nullptr;
    QStringList scriptErrors_;
    bool busy_ = false;
    QUrl navigated_; // the page of the last Navigate2, until it has loaded
};

} // namespace vireo
