#pragma once
// The map view: the web view that shows the map page, with our offline map
// script (over Leaflet) in place of the map service's.
//
// The first page is loaded from its file; after that every page written for
// the same file updates the map that is showing (route, marker, centre)
// from the numbers it was written from, so the map neither reloads nor
// blinks, and keeps the zoom the user chose.

#include "map/MapBrowserPort.h"
#include "map/MapRouteUpdate.h"
#include "map/MapTileLayer.h"
#include "track/RoutePick.h"

#include <QStringList>
#include <QUrl>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;
class QWebEngineUrlSchemeHandler;

namespace vireo {

class MapRequestBlocker;
class MapWebPage;

// What the map draws under the route, handed to the page's map script.
struct MapTileSettings {
    QString tileUrl;        // a {z}/{x}/{y} template for raster tiles, or "" for the ground alone
    int minZoom = 0;        // below it the ground alone
    int maxNativeZoom = 19; // the highest zoom of the tiles: closer in, they are scaled up
    QString attribution;    // plain text, shown bottom right on the map ("" for none)
    QString attributionUrl; // an https address the attribution links to, or ""
};

class MapBrowser : public QWebEngineView, public MapBrowserPort {
    Q_OBJECT
public:
    // The plain ground, no tiles.
    explicit MapBrowser(QWidget* parent = nullptr);
    // tileUrl: a {z}/{x}/{y} template for raster tiles under the route, or ""
    // for none.
    MapBrowser(const QString& tileUrl, QWidget* parent);
    // tiles: the tiles and their attribution. A click on the attribution's
    // link opens it in the desktop's browser, never in the map view.
    MapBrowser(const MapTileSettings& tiles, QWidget* parent);
    // layer: what the page draws under the route. tiles: answers the page's
    // requests of the tile scheme (see TileScheme.h); it must outlive the
    // view. nullptr: the scheme answers nothing.
    MapBrowser(const MapTileLayer& layer, QWebEngineUrlSchemeHandler* tiles, QWidget* parent);
    ~MapBrowser() override;

    // Loads the page file at path.
    void OpenPage(const std::string& path) override;
    // Loads the current page again from its file, unless the map already
    // shows what was last written to it (or a load under way will).
    void RefreshPage() override;
    // True from the start of a load until it has finished, and while an
    // update of the map is on its way.
    bool Busy() const override;
    // The page just written: updates the map in place when it shows this
    // page, loads it otherwise (the first page, another folder, an update
    // that failed).
    void ShowPage(const std::string& path, std::span<const GeoPoint> route,
                  const GeoPoint& marker) override;

    // The next page starts a new route (a recording was loaded): the map
    // goes back to the page's zoom instead of the one the user chose.
    void StartNewRoute() { resetView_ = true; }
    // What the page draws under the route from now on (a tile source opened
    // after the view was made): a page shown or on its way is loaded again
    // with it, and gets its route and drive back.
    void SetTileLayer(const MapTileLayer& layer);
    // The map shows no route and no marker (a recording without GPS data,
    // or none loaded) until the next page is written; the page file is left
    // as it is, the map showing it is updated in place.
    void ClearRoute();
    // The drive under the route, a thin muted line a recording (the loaded
    // one's too: its route ahead of the marker); kept until the next call
    // (or ClearRoute) and given again to every page loaded meanwhile. Only
    // numbers reach the page. A click on a line picks a second of it
    // (PickRoute), reported by RoutePicked.
    void ShowDrive(std::vector<RouteLine> lines);

    // Script errors the pages have logged since the view was made (the first 100).
    const QStringList& ScriptErrors() const { return scriptErrors_; }
    const MapRequestBlocker& RequestBlocker() const { return *blocker_; }
    // Full page loads started, and in-place updates the map has taken.
    int LoadCount() const { return loads_; }
    int UpdateCount() const { return updates_; }

signals:
    // Every console message of a page: level as QWebEnginePage's
    // JavaScriptConsoleMessageLevel.
    void ScriptMessage(int level, const QString& message, int line, const QString& source);
    // The map has taken the route of the page last written (after a load or
    // an update in place).
    void MapUpdated();
    // A click on the drive's lines picked this second of the recording
    // of this row.
    void RoutePicked(int row, int second);

private:
    void NoteScriptMessage(int level, const QString& message, int line, const QString& source);
    void LoadFinished(bool ok);
    void SendUpdate();
    void UpdateDone(int pageSerial, std::size_t expected, const QVariant& result);

    MapWebPage* page_ = nullptr;
    MapRequestBlocker* blocker_ = nullptr;
    QStringList scriptErrors_;
    bool busy_ = false;
    QUrl navigated_; // the page of the last OpenPage, until it has loaded
    QUrl shown_;     // the page loaded and kept up to date by updates

    // The route and marker of the page last written through ShowPage, and
    // its file.
    QUrl written_;
    std::vector<GeoPoint> route_;
    GeoPoint marker_ = kNoPoint;
    QString drive_; // the drive's parts as a JSON array, "" for none
    std::vector<RouteLine> driveLines_;
    void NoteRouteWord(const QString& message);
    QWidget* PointerArea();
    void SendDrive();
    MapRouteUpdate update_;
    bool resetView_ = false;
    bool reloadedAfterFailure_ = false;
    int pageSerial_ = 0; // counts page loads: answers for an older page are void
    int inFlight_ = 0;   // updates sent, not yet answered
    int loads_ = 0;
    int updates_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vireo
