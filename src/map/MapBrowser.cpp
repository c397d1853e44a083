#include "map/MapBrowser.h"

#include "map/MapRequestBlocker.h"
#include "map/TileScheme.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

// Resources of a static library are registered by hand (outside any namespace).
static void InitMapResources() {
    Q_INIT_RESOURCE(MapResources);
}

namespace vireo {

namespace {

// The light ground the offline map draws on; the view shows it before the
// first page too, instead of white.
const QColor kMapBackground(0xf2, 0xef, 0xe9);

// The first address a new window of the map would show, opened in the
// desktop's browser when it is the attribution's link; the window goes.
class LinkOpener : public QWebEnginePage {
public:
    LinkOpener(QWebEngineProfile* profile, QObject* parent, QUrl link)
        : QWebEnginePage(profile, parent), link_(std::move(link)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame &&
            url.matches(link_, QUrl::StripTrailingSlash | QUrl::NormalizePathSegments))
            QDesktopServices::openUrl(link_);
        deleteLater();
        return false;
    }

private:
    QUrl link_;
};

} // namespace

// The page hands its console messages to the view that shows it.
class MapWebPage : public QWebEnginePage {
public:
    using Listener = std::function<void(int, const QString&, int, const QString&)>;

    MapWebPage(QWebEngineProfile* profile, QObject* parent, Listener listener)
        : QWebEnginePage(profile, parent), listener_(std::move(listener)) {}

    // The view goes before its page (the page is its child); from then on
    // messages have nowhere to go.
    void Forget() { listener_ = nullptr; }

    // The address the map's attribution links to ("" for none).
    void SetAttributionUrl(const QUrl& url) { attributionUrl_ = url; }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (listener_)
            listener_(static_cast<int>(level), message, line, source);
    }

    // The attribution's link opens a new window (the map view itself stays
    // on the map): a page no one sees, which hands that one address to the
    // desktop's browser and goes. Nothing else opens a window.
    QWebEnginePage* createWindow(WebWindowType) override {
        if (attributionUrl_.isEmpty())
            return nullptr;
        return new LinkOpener(profile(), this, attributionUrl_);
    }

private:
    Listener listener_;
    QUrl attributionUrl_;
};

namespace {

QString Resource(const QString& name) {
    QFile file(QStringLiteral(":/vireo/map/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // A source map is for a debugger; no page of ours asks for it.
    const qsizetype map = text.lastIndexOf(QLatin1String("\n//# sourceMappingURL="));
    if (map >= 0)
        text.truncate(map + 1);
    return text;
}

// An https address for the attribution's link, or an empty one.
QUrl AttributionUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
               ? url
               : QUrl();
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Our map script's files, in the order they run (js/setup.js says what each
// holds). They run as one, inside one function, so that their names stay
// out of the page's.
constexpr const char* kMapScripts[] = {"setup.js", "ground.js",  "route.js",   "follow.js",
                                       "pick.js",  "service.js", "program.js", "api.js"};

// The stand-in, with what it needs handed over in a global it removes at
// once: the tile layer's fields and Leaflet's style as JSON values, Leaflet
// itself as a function it runs when the first map is made. JSON keeps text
// from a tile source (its credit line) data, never code.
QString OfflineMapScript(const MapTileLayer& layer) {
    InitMapResources();
    const QJsonObject fields{
        {QStringLiteral("tileUrl"), FromUtf8(layer.url)},
        {QStringLiteral("minZoom"), layer.minZoom},
        {QStringLiteral("maxNativeZoom"), layer.maxNativeZoom},
        {QStringLiteral("attribution"), FromUtf8(layer.attribution)},
        {QStringLiteral("attributionUrl"),
         AttributionUrl(FromUtf8(layer.attributionUrl)).toString(QUrl::FullyEncoded)},
        {QStringLiteral("css"), Resource(QStringLiteral("leaflet.css"))}};
    const QByteArray json = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    QString script =
        QStringLiteral("window.__vireoMapConfig = (function (config) {\n"
                       "config.leaflet = function () {\n") +
        Resource(QStringLiteral("leaflet.js")) +
        QStringLiteral("\n};\nreturn config;\n})(%1);\n(function () {\n'use strict';\n")
            .arg(QString::fromUtf8(json));
    for (const char* name : kMapScripts)
        script += Resource(QStringLiteral("js/") + QLatin1String(name)) + QLatin1Char('\n');
    return script + QStringLiteral("})();\n");
}

QWebEngineScript OfflineMapPageScript(const MapTileLayer& layer) {
    QWebEngineScript script;
    script.setName(QStringLiteral("vireo-offline-maps"));
    script.setSourceCode(OfflineMapScript(layer));
    // Before the page's own scripts, in the page's world, so its
    // "new google.maps.Map(...)" finds ours.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

MapBrowser::MapBrowser(QWidget* parent) : MapBrowser(MapTileLayer{}, nullptr, parent) {}

MapBrowser::MapBrowser(const QString& tileUrl, QWidget* parent)
    : MapBrowser(MapTileSettings{tileUrl, 0, 19, {}, {}}, parent) {}

MapBrowser::MapBrowser(const MapTileSettings& tiles, QWidget* parent)
    : MapBrowser(MapTileLayer{tiles.tileUrl.toStdString(), tiles.minZoom, tiles.maxNativeZoom,
                              tiles.attribution.toStdString(), tiles.attributionUrl.toStdString()},
                 nullptr, parent) {}

MapBrowser::MapBrowser(const MapTileLayer& layer, QWebEngineUrlSchemeHandler* tiles,
                       QWidget* parent)
    : QWebEngineView(parent) {
    // A private, off-the-record profile: no cookies, cache or history of the
    // map end up in the user's browser profile. Destruction order matters
    // (the page must go before its profile, the profile before the
    // interceptor it uses): the profile and the blocker are children of the
    // page, deleted after it in the order they were made.
    auto* profile = new QWebEngineProfile();
    auto* page = new MapWebPage(
        profile, this, [this](int level, const QString& message, int line, const QString& source) {
            NoteScriptMessage(level, message, line, source);
        });
    page_ = page;
    page->SetAttributionUrl(AttributionUrl(FromUtf8(layer.attributionUrl)));
    profile->setParent(page);
    blocker_ = new MapRequestBlocker(FromUtf8(layer.url), page);
    profile->setUrlRequestInterceptor(blocker_);
    // The page gets its tiles from us, through our own scheme; the engine
    // itself never fetches one.
    if (tiles)
        profile->installUrlSchemeHandler(kTileScheme, tiles);

    QWebEngineSettings* settings = page->settings();
    // A file page may not reach the network.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    page->scripts().insert(OfflineMapPageScript(layer));

    page->setBackgroundColor(kMapBackground);
    setPage(page);

    connect(this, &QWebEngineView::loadStarted, this, [this] {
        busy_ = true;
        ++pageSerial_;
        shown_.clear();
        // A new page starts without the pointer over the drive's lines.
        PointerArea()->unsetCursor();
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) { LoadFinished(ok); });
}

MapBrowser::~MapBrowser() {
    *alive_ = false;
    page_->Forget();
}

namespace {

QUrl PageUrl(const std::string& path) {
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace

// Busy from the request on: the engine reports the start of a load only a
// moment later.
void MapBrowser::OpenPage(const std::string& path) {
    busy_ = true;
    navigated_ = PageUrl(path);
    blocker_->SetPage(navigated_.toLocalFile());
    ++loads_;
    load(navigated_);
}

void MapBrowser::ShowPage(const std::string& path, std::span<const GeoPoint> route,
                          const GeoPoint& marker) {
    written_ = PageUrl(path);
    route_.assign(route.begin(), route.end());
    marker_ = marker;
    if (navigated_ == written_)
        return; // the load under way gets this route when it has finished
    if (!navigated_.isEmpty() || shown_ != written_) {
        OpenPage(path);
        return;
    }
    SendUpdate();
}

void MapBrowser::SetTileLayer(const MapTileLayer& layer) {
    page_->SetAttributionUrl(AttributionUrl(FromUtf8(layer.attributionUrl)));
    blocker_->SetTileUrl(FromUtf8(layer.url));
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("vireo-offline-maps")))
        scripts.remove(old);
    scripts.insert(OfflineMapPageScript(layer));
    // A page made with the old layer (usually none yet: a local source opens
    // within moments, before the first page).
    const QUrl current = !navigated_.isEmpty() ? navigated_ : url();
    if (!current.isEmpty() && current.isLocalFile())
        OpenPage(QFile::encodeName(current.toLocalFile()).toStdString());
}

void MapBrowser::ShowDrive(std::vector<RouteLine> lines) {
    QJsonArray all;
    for (const RouteLine& line : lines) {
        QJsonArray numbers;
        for (const RoutePlace& place : line.Places) {
            numbers.append(place.Place.lat);
            numbers.append(place.Place.lon);
        }
        all.append(numbers);
    }
    drive_ = lines.empty() ? QString()
                           : QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
    driveLines_ = std::move(lines);
    if (driveLines_.empty())
        PointerArea()->unsetCursor();
    SendDrive();
}

void MapBrowser::SendDrive() {
    if (written_.isEmpty() || !navigated_.isEmpty() || shown_ != written_)
        return; // the page loaded next gets it
    page()->runJavaScript(
        QStringLiteral("vireoMap.drive(%1)").arg(drive_.isEmpty() ? QStringLiteral("[]") : drive_),
        QWebEngineScript::MainWorld);
}

void MapBrowser::ClearRoute() {
    route_.clear();
    marker_ = kNoPoint;
    if (!drive_.isEmpty() || !driveLines_.empty())
        ShowDrive({});
    // A load under way gets the empty route when it has finished, and a
    // page loaded later (a reload from its file) too.
    if (!written_.isEmpty() && navigated_.isEmpty() && shown_ == written_)
        SendUpdate();
}

// The route goes to the page as numbers of places only (MapRouteUpdate): a
// coordinate that is no place cannot break or hang the map.
void MapBrowser::SendUpdate() {
    const std::string script = update_.Next(route_, marker_, resetView_);
    resetView_ = false;
    const std::size_t expected = update_.PointCount();
    const int serial = pageSerial_;
    ++inFlight_;
    page()->runJavaScript(QString::fromLatin1(script.data(), static_cast<qsizetype>(script.size())),
                          QWebEngineScript::MainWorld,
                          [this, alive = alive_, serial, expected](const QVariant& result) {
                              if (*alive)
                                  UpdateDone(serial, expected, result);
                          });
}

void MapBrowser::UpdateDone(int pageSerial, std::size_t expected, const QVariant& result) {
    --inFlight_;
    if (pageSerial != pageSerial_)
        return; // sent to a page that has been replaced since
    bool isNumber = false;
    const int points = result.toInt(&isNumber);
    if (!isNumber || points < 0) {
        // No map on the page to update: load the page whole, once; a page
        // whose map cannot be made is not loaded again every second.
        update_.Forget();
        if (!reloadedAfterFailure_ && !written_.isEmpty() && navigated_.isEmpty()) {
            reloadedAfterFailure_ = true;
            OpenPage(written_.toLocalFile().toStdString());
        }
        return;
    }
    reloadedAfterFailure_ = false;
    if (static_cast<std::size_t>(points) != expected)
        update_.Forget(); // the next update sends the whole route
    ++updates_;
    emit MapUpdated();
}

// A loaded page of ours gets the route it was written from at once: its own
// script may have stopped at a coordinate that is no number, and a page
// rewritten while it loaded may have been read before the rewrite.
void MapBrowser::LoadFinished(bool ok) {
    busy_ = false;
    navigated_.clear();
    update_.Forget();
    shown_ = ok ? url() : QUrl();
    if (ok && !written_.isEmpty() && shown_ == written_) {
        SendUpdate();
        if (!drive_.isEmpty())
            SendDrive();
    }
}

// The callers refresh right after writing a page. A map kept up to date
// already shows it, and a load still under way brings it; a reload would
// only cut that short. Only a page of ours the map does not follow (loaded
// by OpenPage alone) is loaded again.
void MapBrowser::RefreshPage() {
    if (!navigated_.isEmpty())
        return;
    if (url().isEmpty())
        return; // nothing shown yet, nothing to reload (and no load would finish)
    if (!shown_.isEmpty() && shown_ == written_)
        return;
    busy_ = true;
    reload();
}

bool MapBrowser::Busy() const {
    return busy_ || inFlight_ > 0;
}

void MapBrowser::NoteScriptMessage(int level, const QString& message, int line,
                                   const QString& source) {
    // Kept for the tests and a look in a debugger; a page that failed every
    // second of a long drive must not fill the memory.
    constexpr qsizetype kKeptErrors = 100;
    if (level == QWebEnginePage::ErrorMessageLevel && scriptErrors_.size() < kKeptErrors)
        scriptErrors_ << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    if (level == QWebEnginePage::InfoMessageLevel)
        NoteRouteWord(message);
    emit ScriptMessage(level, message, line, source);
}

// The widget the pointer is over on the map: the engine's own, inside the
// view.
QWidget* MapBrowser::PointerArea() {
    return focusProxy() != nullptr ? focusProxy() : this;
}

// What the page's map script says about the drive's lines, on its console:
// "vireo-route-click <latitude> <longitude> <zoom>" for a click near them,
// whose numbers go to PickRoute (which takes only what the map could have),
// and "vireo-route-hover 1" or "0" when the pointer comes within their
// reach or leaves it. The view shows the hand itself: the browser engine
// does not always pass the page's pointer on to a view that is not at its
// window's top left corner.
void MapBrowser::NoteRouteWord(const QString& message) {
    static const QString kHover = QStringLiteral("vireo-route-hover ");
    static const QString kClick = QStringLiteral("vireo-route-click ");
    if (message.startsWith(kHover)) {
        if (message.mid(kHover.size()) == QLatin1String("1") && !driveLines_.empty())
            PointerArea()->setCursor(Qt::PointingHandCursor);
        else
            PointerArea()->unsetCursor();
        return;
    }
    if (!message.startsWith(kClick) || driveLines_.empty())
        return;
    const QStringList numbers = message.mid(kClick.size()).split(QLatin1Char(' '));
    if (numbers.size() != 3)
        return;
    bool ok[3] = {false, false, false};
    const GeoPoint click{numbers[0].toDouble(&ok[0]), numbers[1].toDouble(&ok[1])};
    const double zoom = numbers[2].toDouble(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return;
    if (const auto picked = PickRoute(driveLines_, click, zoom))
        emit RoutePicked(picked->Row, picked->Second);
}

} // namespace vireo
