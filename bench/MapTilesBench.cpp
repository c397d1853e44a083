// The street map's tiles in the real map view, from an MBTiles file and from
// the disk cache of online tiles (fresh, so no network is asked):
//   - a tile from the source to the page: the time from the page's request
//     reaching the program to the tile handed to the engine, median and
//     95th percentile;
//   - after a pan of one tile and after a zoom step on a covered area, the
//     time until the view's tiles have all loaded.
//
//   bench_map_tiles MBTILES LAT LON [ROUNDS]
//
// MBTILES must cover LAT, LON at zooms 16 and 17 (scripts/measure-tiles makes
// one). Runs the browser engine: start it inside scripts/netns-run.

#include "map/MapBrowser.h"
#include "map/MapPageText.h"
#include "map/MapPageWriter.h"
#include "map/PageFile.h"
#include "map/TileScheme.h"
#include "map/WebEngineSetup.h"
#include "map/tiles/MapTiles.h"
#include "map/tiles/TileDiskCache.h"
#include "map/tiles/TileSchemeHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vireo;

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Lets the window's thread run its event loop for MS milliseconds as the
// program's own loop does: a queued answer is handled the moment it comes
// (QTest::qWait sleeps up to 10 ms between its rounds, which would be
// counted as the tiles' time).
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant Run(MapBrowser& view, const QString& code) {
    QVariant result;
    QEventLoop loop;
    view.page()->runJavaScript(code, [&](const QVariant& r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// The page's Leaflet map and its tile layer (Leaflet is no global of the
// page: found by what they have).
const char* kFind = R"(
(function () {
  var divs = document.querySelectorAll('div'), m = null;
  for (var i = 0; i < divs.length && !m; ++i) if (divs[i].vireoMap_) m = divs[i].vireoMap_.leaflet_;
  var layer = null;
  if (m) m.eachLayer(function (l) { if (typeof l.getTileUrl === 'function' && typeof l.isLoading === 'function') layer = l; });
  window.__benchMap = m; window.__benchLayer = layer;
  return !!(m && layer);
})())";

// Starts a move (pan by dx pixels, or zoom to z), then records in
// window.__benchMs when the layer has loaded every tile of the new view.
QString Move(const QString& move) {
    return QStringLiteral(R"(
(function () {
  var m = window.__benchMap, layer = window.__benchLayer;
  window.__benchMs = -1;
  var t0 = performance.now();
  %1;
  (function check() {
    if (!layer.isLoading()) { window.__benchMs = performance.now() - t0; return; }
    requestAnimationFrame(check);
  })();
  return true;
})())")
        .arg(move);
}

struct Figures {
    std::vector<double> handlerMs, panMs, zoomMs;
};

void Measure(const char* name, const MapTileLayer& layer, tiles::TileSchemeHandler& handler,
             const std::string& lat, const std::string& lon, int rounds, const QString& folder) {
    Figures f;
    QObject::connect(&handler, &tiles::TileSchemeHandler::Answered, [&f](bool withTile, qint64 ns) {
        if (withTile)
            f.handlerMs.push_back(static_cast<double>(ns) / 1e6);
    });
    MapPageText text;
    PageFile file(folder.toStdString(), (folder + QStringLiteral("/data")).toStdString());
    MapState state;
    MapBrowser view(layer, &handler, nullptr);
    view.resize(300, 280);
    view.show();
    MapPageWriter writer(text, file, view, state);
    const GeoPoint at{std::atof(lat.c_str()), std::atof(lon.c_str())};
    writer.Write({&at, 1}, at);
    QElapsedTimer clock;
    clock.start();
    while ((view.Busy() || !Run(view, QString::fromLatin1(kFind)).toBool()) &&
           clock.elapsed() < 20000)
        Spin(20);
    if (!Run(view, QString::fromLatin1(kFind)).toBool()) {
        std::fprintf(
            stderr, "%s: no tile layer on the page (%s)\n", name,
            qPrintable(
                Run(view, QStringLiteral(
                              "typeof L + ' ' + document.querySelectorAll('div').length + ' ' + "
                              "Array.prototype.filter.call(document.querySelectorAll('div'), "
                              "function (d) { return !!d.vireoMap_; }).length + ' ' + "
                              "document.querySelectorAll('img.leaflet-tile').length"))
                    .toString()));
        return;
    }
    const auto waitMove = [&](const QString& move, std::vector<double>& into) {
        Run(view, Move(move));
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 5000) {
            const double ms = Run(view, QStringLiteral("window.__benchMs")).toDouble();
            if (ms >= 0) {
                into.push_back(ms);
                return;
            }
            Spin(2);
        }
    };
    // The first view, then every view once so each is in the engine's
    // memory the way a user's covered area is on disk.
    std::vector<double> first;
    waitMove(QStringLiteral("void 0"), first);
    for (int r = 0; r < rounds; ++r) {
        const int dx = (r / 3) % 2 == 0 ? 256 : -256;
        waitMove(QStringLiteral("m.panBy([%1, 0], {animate: false})").arg(dx), f.panMs);
        waitMove(QStringLiteral("m.setZoom(m.getZoom() === 17 ? 16 : 17, {animate: false})"),
                 f.zoomMs);
    }
    std::printf("%-8s %5zu tiles, request to answer: median %.3f ms, p95 %.3f ms\n", name,
                f.handlerMs.size(), Percentile(f.handlerMs, 0.5), Percentile(f.handlerMs, 0.95));
    std::printf("%-8s view complete after a pan (%zu): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                name, f.panMs.size(), Percentile(f.panMs, 0.5), Percentile(f.panMs, 0.95),
                Percentile(f.panMs, 1.0));
    std::printf("%-8s view complete after a zoom (%zu): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                name, f.zoomMs.size(), Percentile(f.zoomMs, 0.5), Percentile(f.zoomMs, 0.95),
                Percentile(f.zoomMs, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    vireo::PrepareWebEngine(false);
    vireo::RegisterTileScheme();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_map_tiles MBTILES LAT LON [ROUNDS]\n");
        return 2;
    }
    const std::string mbtiles = argv[1], lat = argv[2], lon = argv[3];
    const int rounds = argc > 4 ? std::max(3, std::atoi(argv[4])) : 30;
    QTemporaryDir dir;
    QImage marker(16, 24, QImage::Format_ARGB32);
    marker.fill(QColor(255, 0, 255));
    marker.save(dir.filePath(QStringLiteral("maker.ico")), "ICO");

    {
        tiles::TileChoice choice;
        choice.source = tiles::ParseTileSource(mbtiles);
        const tiles::MapTiles source(choice, "", "bench");
        if (!source.SchemeHandler())
            return 1;
        // The file opens on the tiles' worker.
        QElapsedTimer opening;
        opening.start();
        while (source.Opening() && opening.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (source.Layer().url.empty())
            return 1;
        Measure("mbtiles", source.Layer(), *source.SchemeHandler(), lat, lon, rounds, dir.path());
    }
    {
        // The same tiles as a fresh disk cache of an online source that is
        // never reached (nothing listens on port 9 of loopback).
        const QString cacheFolder = dir.filePath(QStringLiteral("cache"));
        const std::string server = "http://127.0.0.1:9/{z}/{x}/{y}.png";
        tiles::TileDiskCache cache(
            tiles::MapTiles::SourceCacheFolder(cacheFolder.toStdString(), server), 300ull << 20);
        const auto source = tiles::OpenMbtiles(mbtiles);
        const tiles::TileRange range = source->Range();
        for (int z = range.minZoom; z <= range.maxZoom; ++z)
            for (int x = 0; x < (1 << z); ++x) {
                // Only the columns near the place: the file covers a small area.
                const double lonX = x / static_cast<double>(1 << z) * 360.0 - 180.0;
                if (std::fabs(lonX - std::atof(lon.c_str())) > 0.2)
                    continue;
                for (int y = 0; y < (1 << z); ++y) {
                    const double n = M_PI - 2.0 * M_PI * y / static_cast<double>(1 << z);
                    const double latY = 180.0 / M_PI * std::atan(std::sinh(n));
                    if (std::fabs(latY - std::atof(lat.c_str())) > 0.2)
                        continue;
                    if (auto tile = source->Read(z, x, y))
                        cache.Put(z, x, y, {*tile, "", "", 4102444800LL});
                }
            }
        tiles::TileChoice choice;
        choice.source = tiles::ParseTileSource(server);
        const tiles::MapTiles online(choice, cacheFolder.toStdString(), "bench");
        MapTileLayer layer = online.Layer();
        layer.minZoom = range.minZoom;
        Measure("cache", layer, *online.SchemeHandler(), lat, lon, rounds, dir.path());
    }
    return 0;
}
