#include "map/MapBrowser.h"

#include "map/MapRequestBlocker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <functional>

#ifndef VIREO_TILE_URL
#define VIREO_TILE_URL ""
#endif

// Resources of a static library are registered by hand (outside any namespace).
static void InitMapResources() {
    Q_INIT_RESOURCE(MapResources);
}

namespace vireo {

namespace {

// The light ground the offline map draws on; the view shows it before the
// first page too, instead of white.
const QColor kMapBackground(0xf2, 0xef, 0xe9);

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

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (listener_)
            listener_(static_cast<int>(level), message, line, source);
    }

private:
    Listener listener_;
};

namespace {

QString OfflineMapScript(const QString& tileUrl) {
    InitMapResources();
    QFile file(QStringLiteral(":/vireo/map/offline-maps.js"));
    QString code;
    if (file.open(QIODevice::ReadOnly))
        code = QString::fromUtf8(file.readAll());
    const QByteArray tile = QJsonDocument(QJsonArray{tileUrl}).toJson(QJsonDocument::Compact);
    return QStringLiteral("window.__vireoMapConfig = {tileUrl: %1[0]};\n")
               .arg(QString::fromUtf8(tile)) +
           code;
}

bool IsRemote(const QString& tileUrl) {
    return tileUrl.startsWith(QLatin1String("http://")) ||
           tileUrl.startsWith(QLatin1String("https://"));
}

} // namespace

QString MapBrowser::ConfiguredTileUrl() {
    return QStringLiteral(VIREO_TILE_URL);
}

MapBrowser::MapBrowser(QWidget* parent) : MapBrowser(ConfiguredTileUrl(), parent) {}

MapBrowser::MapBrowser(const QString& tileUrl, QWidget* parent) : QWebEngineView(parent) {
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
    profile->setParent(page);
    blocker_ = new MapRequestBlocker(tileUrl, page);
    profile->setUrlRequestInterceptor(blocker_);

    QWebEngineSettings* settings = page->settings();
    // A file page may not reach the network; only configured tiles need it,
    // and the blocker still lets nothing but their server through.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, IsRemote(tileUrl));
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    QWebEngineScript script;
    script.setName(QStringLiteral("vireo-offline-maps"));
    script.setSourceCode(OfflineMapScript(tileUrl));
    // Before the page's own scripts, in the page's world, so its
    // "new google.maps.Map(...)" finds ours.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    page->setBackgroundColor(kMapBackground);
    setPage(page);

    connect(this, &QWebEngineView::loadStarted, this, [this] { busy_ = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        busy_ = false;
        navigated_.clear();
    });
}

MapBrowser::~MapBrowser() {
    page_->Forget();
}

// Busy from the request on: the engine reports the start of a load only a
// moment later.
void MapBrowser::Navigate2(const std::string& path) {
    busy_ = true;
    navigated_ = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    load(navigated_);
}

// The page writer navigates to every page it writes, and the callers
// refresh right after that: while that load is still under way it already
// brings the new page, and a reload would only cut it short and load the
// page shown before it (or run the map twice).
void MapBrowser::Refresh2() {
    if (!navigated_.isEmpty())
        return;
    if (url().isEmpty())
        return; // nothing shown yet, nothing to reload (and no load would finish)
    busy_ = true;
    reload();
}

bool MapBrowser::Busy() const {
    return busy_;
}

void MapBrowser::NoteScriptMessage(int level, const QString& message, int line,
                                   const QString& source) {
    // Kept for the tests and a look in a debugger; a page that failed every
    // second of a long drive must not fill the memory.
    constexpr qsizetype kKeptErrors = 100;
    if (level == QWebEnginePage::ErrorMessageLevel && scriptErrors_.size() < kKeptErrors)
        scriptErrors_ << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    emit ScriptMessage(level, message, line, source);
}

} // namespace vireo
