// The map page in the real browser engine: the offline map must draw the
// route and the marker where Web Mercator puts them, log no script error,
// fetch nothing from the network, follow rewritten pages without loading
// them again, and survive coordinates that are no numbers.
#include "map/MapBrowser.h"
#include "map/MapPageText.h"
#include "map/MapPageWriter.h"
#include "map/MapRequestBlocker.h"
#include "map/PageFile.h"
#include "map/TileScheme.h"
#include "map/WebEngineSetup.h"
#include "map/tiles/MapTiles.h"
#include "map/tiles/TileSchemeHandler.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo {
namespace {

constexpr int kZoom = 17;                 // the page's zoom
constexpr int kViewW = 300, kViewH = 280; // the page's map size
constexpr int kAreaW = 333, kAreaH = 300; // the window's map area, larger than the page's box
const QColor kMarkerColour(255, 0, 255);
constexpr int kMarkerW = 16, kMarkerH = 24;

// World pixel of a point at the page's zoom.
QPointF World(double lat, double lon) {
    const double scale = 256.0 * std::pow(2.0, kZoom);
    const double s = std::sin(lat * M_PI / 180.0);
    return {scale * (0.5 + lon / 360.0), scale * (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI))};
}

// A number to six decimals, as a side log's positions come.
double Six(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return std::strtod(text, nullptr);
}

// The point at a world pixel of the page's zoom, to six decimals.
GeoPoint PlaceAt(QPointF world) {
    const double scale = 256.0 * std::pow(2.0, kZoom);
    const double lon = world.x() / scale * 360.0 - 180.0;
    const double lat = std::atan(std::sinh(M_PI * (1 - 2 * world.y() / scale))) * 180.0 / M_PI;
    return {Six(lat), Six(lon)};
}

using Route = std::vector<GeoPoint>;

// Where a point lands in the view for a map centred on (lat0, lon0).
QPoint InView(double lat, double lon, double lat0, double lon0) {
    const QPointF d = World(lat, lon) - World(lat0, lon0);
    return {static_cast<int>(std::lround(kViewW / 2.0 + d.x())),
            static_cast<int>(std::lround(kViewH / 2.0 + d.y()))};
}

bool IsRouteRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}
bool IsMarker(QRgb c) {
    return qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) > 230;
}

// Red within a pixel of p (the line is 2 px wide and anti-aliased).
bool RedNear(const QImage& img, QPoint p) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(p.x() + dx, p.y() + dy) && IsRouteRed(img.pixel(p.x() + dx, p.y() + dy)))
                return true;
    return false;
}

QRect MarkerBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsMarker(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

class MapBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QImage marker(kMarkerW, kMarkerH, QImage::Format_ARGB32);
        marker.fill(kMarkerColour);
        ASSERT_TRUE(marker.save(dir_.filePath(QStringLiteral("maker.ico")), "ICO"));
        file_ = std::make_unique<PageFile>(dir_.path().toStdString(),
                                           dir_.filePath(QStringLiteral("data")).toStdString());
    }

    // Writes a page through the page writer and waits (bounded) until the
    // map has taken it (loaded, or updated in place) and, unless told
    // otherwise, the marker has been placed.
    QImage Show(MapBrowser& view, const Route& route, const GeoPoint& marker,
                qint64* showMs = nullptr, bool withMarker = true) {
        QSignalSpy updated(&view, &MapBrowser::MapUpdated);
        MapPageWriter writer(text_, *file_, view, state_);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(writer.Write(route, marker));
        while ((updated.isEmpty() || view.Busy()) && clock.elapsed() < 20000)
            QTest::qWait(5);
        EXPECT_FALSE(updated.isEmpty()) << "the map did not take the page";
        if (showMs)
            *showMs = clock.elapsed();
        return withMarker ? GrabWhenMarkerShows(view) : QImage();
    }

    static QImage GrabWhenMarkerShows(MapBrowser& view) {
        QImage img;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QTest::qWait(50);
            img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (!MarkerBox(img).isEmpty())
                break;
        }
        SaveShot(img);
        return img;
    }

    // The view as soon as it shows what `shows` looks for (bounded).
    template <class Shows> static QImage GrabWhen(MapBrowser& view, Shows&& shows) {
        QImage img;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QTest::qWait(20);
            img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (shows(img))
                break;
        }
        SaveShot(img);
        return img;
    }

    // VIREO_MAP_SHOT=file.png keeps the last picture for a look by eye.
    static void SaveShot(const QImage& img) {
        if (const QByteArray shot = qgetenv("VIREO_MAP_SHOT"); !shot.isEmpty())
            img.save(QString::fromLocal8Bit(shot));
    }

    static QVariant RunScript(MapBrowser& view, const QString& code) {
        QVariant result;
        bool done = false;
        view.page()->runJavaScript(code, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 5000)
            QTest::qWait(10);
        return result;
    }

    // Waits until the page's console messages so far have reached the view:
    // a message logged now arrives after them. Then ScriptErrors() is whole.
    static bool ConsoleCaughtUp(MapBrowser& view) {
        static int marks = 0;
        const QString mark = QStringLiteral("console mark %1").arg(++marks);
        bool seen = false;
        const auto watch = QObject::connect(&view, &MapBrowser::ScriptMessage,
                                            [&](int, const QString& message, int, const QString&) {
                                                seen = seen || message == mark;
                                            });
        view.page()->runJavaScript(QStringLiteral("console.log('%1')").arg(mark));
        QElapsedTimer clock;
        clock.start();
        while (!seen && clock.elapsed() < 10000)
            QTest::qWait(10);
        QObject::disconnect(watch);
        return seen;
    }

    QTemporaryDir dir_;
    MapPageText text_;
    MapState state_;
    std::unique_ptr<PageFile> file_;
};

TEST_F(MapBrowserTest, RouteAndMarkerAreDrawnWhereTheProjectionPutsThem) {
    MapBrowser view;
    view.resize(kViewW, kViewH);
    view.show();
    // An L-shaped drive ending at the marker in the map's centre.
    const Route route = {{24.9995, 120.999}, {24.9995, 121.0}, {25.0, 121.0}};
    const QImage img = Show(view, route, {25.0, 121.0});
    ASSERT_EQ(img.size(), QSize(kViewW, kViewH));

    const QPoint start = InView(24.9995, 120.999, 25.0, 121.0);
    const QPoint corner = InView(24.9995, 121.0, 25.0, 121.0);
    const QPoint end = InView(25.0, 121.0, 25.0, 121.0);
    ASSERT_EQ(end, QPoint(150, 140));
    for (double f : {0.05, 0.3, 0.5, 0.7, 0.95}) {
        const QPoint onLeg1 = start + (corner - start) * f;
        const QPoint onLeg2 = corner + (end - corner) * f;
        EXPECT_TRUE(RedNear(img, onLeg1)) << onLeg1.x() << "," << onLeg1.y();
        EXPECT_TRUE(RedNear(img, onLeg2)) << onLeg2.x() << "," << onLeg2.y();
    }
    // Nothing red away from the route.
    for (QPoint p : {QPoint(start.x(), start.y() - 20), QPoint(corner.x() + 20, corner.y()),
                     QPoint(end.x(), end.y() - 60), QPoint(250, 40)})
        EXPECT_FALSE(RedNear(img, p)) << p.x() << "," << p.y();
    // The marker's picture stands on its point, centred above it.
    EXPECT_EQ(MarkerBox(img),
              QRect(end.x() - kMarkerW / 2, end.y() - kMarkerH, kMarkerW, kMarkerH));

    EXPECT_EQ(RunScript(view, QStringLiteral("google.maps.offline === true")).toBool(), true);
    ASSERT_TRUE(ConsoleCaughtUp(view));
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
    EXPECT_FALSE(view.Busy());
    // The service's script was refused before it reached the blocker: file
    // pages may not load remote addresses at all.
    EXPECT_EQ(view.RequestBlocker().BlockedCount(), 0);
}

TEST_F(MapBrowserTest, RewrittenPageUpdatesTheMapInPlaceAlsoWhenRefreshedAtOnce) {
    MapBrowser view;
    view.resize(kViewW, kViewH);
    view.show();
    qint64 firstMs = 0, nextMs = 0;
    Show(view, {{0.0, 0.0}}, {0.0, 0.0}, &firstMs);
    ASSERT_EQ(view.LoadCount(), 1);
    // The next second of a drive: marker at the route's end, map centred on it.
    const Route route = {{51.5, -0.12}, {51.5003, -0.1205}};
    QImage img = Show(view, route, {51.5003, -0.1205}, &nextMs);
    const QPoint start = InView(51.5, -0.12, 51.5003, -0.1205);
    EXPECT_TRUE(RedNear(img, (start + QPoint(150, 140)) / 2));
    EXPECT_EQ(MarkerBox(img), QRect(150 - kMarkerW / 2, 140 - kMarkerH, kMarkerW, kMarkerH));

    // The readout's and the loader's way: write the page and refresh at
    // once. The map takes the new route where it is: no page load, the
    // marker never gone, never a white frame.
    Route longer = route;
    longer.push_back({51.5003, -0.1215});
    MapPageWriter writer(text_, *file_, view, state_);
    QSignalSpy updated(&view, &MapBrowser::MapUpdated);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(writer.Write(longer, longer.back()));
    view.RefreshPage();
    EXPECT_TRUE(view.Busy());
    int whiteFrames = 0, framesWithoutMarker = 0;
    while ((view.Busy() || updated.isEmpty()) && clock.elapsed() < 20000) {
        const QImage frame = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        whiteFrames += frame.pixelColor(5, 5) == Qt::white ? 1 : 0;
        framesWithoutMarker += MarkerBox(frame).isEmpty() ? 1 : 0;
        QTest::qWait(2);
    }
    const qint64 updateMs = clock.elapsed();
    ASSERT_FALSE(view.Busy());
    EXPECT_EQ(whiteFrames, 0);
    EXPECT_EQ(framesWithoutMarker, 0);
    const QPoint previous = InView(51.5003, -0.1205, 51.5003, -0.1215);
    img = GrabWhen(view,
                   [&](const QImage& i) { return RedNear(i, (previous + QPoint(150, 140)) / 2); });
    EXPECT_TRUE(RedNear(img, (previous + QPoint(150, 140)) / 2));
    EXPECT_EQ(MarkerBox(img), QRect(150 - kMarkerW / 2, 140 - kMarkerH, kMarkerW, kMarkerH));
    ASSERT_TRUE(ConsoleCaughtUp(view));
    EXPECT_EQ(view.LoadCount(), 1) << "the page was loaded again";
    EXPECT_GE(view.UpdateCount(), 3);
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
    // The file on disk is still the whole page.
    QFile page(QString::fromStdString(writer.PagePath()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll().toStdString(), text_.Page(longer, longer.back()));
    std::printf("first page %lld ms, next page %lld ms, write + refresh %lld ms\n",
                static_cast<long long>(firstMs), static_cast<long long>(nextMs),
                static_cast<long long>(updateMs));
}

// Wheel and the - control zoom the map; the zoom the user chose stays while
// the map follows the drive, until a new route starts.
TEST_F(MapBrowserTest, ZoomChosenByTheUserStaysUntilANewRoute) {
    MapBrowser view;
    view.resize(kViewW, kViewH);
    view.show();
    // Two points 0.001 degrees of longitude apart: about 93 px at the page's zoom.
    const auto route = [](double lon) { return Route{{25.0, 121.0}, {25.0, lon}}; };
    const auto redWidth = [](const QImage& img) {
        int left = img.width(), right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (IsRouteRed(img.pixel(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    QImage img = Show(view, route(121.001), {25.0, 121.001});
    const int pageWidth = redWidth(img);
    ASSERT_NEAR(pageWidth, 93, 3);

    // The user clicks the map's "-" (under "+" in the top left corner).
    QWidget* input = view.focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(27, 56));
    img =
        GrabWhen(view, [&](const QImage& i) { return std::abs(redWidth(i) - pageWidth / 2) <= 2; });
    ASSERT_NEAR(redWidth(img), pageWidth / 2, 2) << "the - control did not zoom out";

    // The drive goes on: the map follows at the user's zoom. (The frame
    // with the update follows the update a moment later.)
    Route further = route(121.001);
    further.push_back({25.0, 121.0015});
    Show(view, further, further.back());
    img = GrabWhen(view,
                   [&](const QImage& i) { return std::abs(redWidth(i) - pageWidth * 3 / 4) <= 3; });
    EXPECT_NEAR(redWidth(img), pageWidth * 3 / 4, 3);
    EXPECT_EQ(MarkerBox(img), QRect(150 - kMarkerW / 2, 140 - kMarkerH, kMarkerW, kMarkerH));

    // A new recording: the page's zoom again.
    view.StartNewRoute();
    Show(view, route(121.001), {25.0, 121.001});
    img = GrabWhen(view, [&](const QImage& i) { return std::abs(redWidth(i) - pageWidth) <= 2; });
    EXPECT_NEAR(redWidth(img), pageWidth, 2);
    EXPECT_EQ(view.LoadCount(), 1);
    ASSERT_TRUE(ConsoleCaughtUp(view));
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
}

// A latitude that is no number (a south latitude whose raw text had a minus
// already, "--11.42387"); a longitude of 1.5E+20, far beyond the map's
// tiles; one of 1.2345E+20, which the page's six decimals cut through its
// exponent ("1.2345E+") and so make its script a syntax error. None may
// break or hang the map: it draws the points that are places, through a
// page load and through an update in place alike, and its page answers at
// once afterwards.
TEST_F(MapBrowserTest, CoordinatesThatAreNoPlacesAreLeftOutAndTheRestIsDrawn) {
    const Route good = {{-11.424, 130.845}, {-11.424, 130.846}};
    const struct {
        const char* name;
        GeoPoint point;
    } cases[] = {
        {"no number", {std::numeric_limits<double>::quiet_NaN(), 130.846}},
        {"huge longitude", {-11.424, 1.5e20}},
        {"exponent cut", {-11.424, 1.2345e20}},
    };
    for (const auto& c : cases) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", update in place" : ", page load"));
            MapBrowser view;
            view.resize(kViewW, kViewH);
            view.show();
            if (inPlace)
                Show(view, good, good.back());
            Route route = good;
            route.push_back(c.point);
            Show(view, route, c.point, nullptr, false);
            // The map centres on the last place of the route, the marker
            // (no place) hidden: the good leg ends in the middle.
            const QPoint first = InView(-11.424, 130.845, -11.424, 130.846);
            const QImage img = GrabWhen(view, [&](const QImage& i) {
                return RedNear(i, (first + QPoint(150, 140)) / 2) && MarkerBox(i).isEmpty();
            });
            EXPECT_TRUE(RedNear(img, (first + QPoint(150, 140)) / 2));
            EXPECT_TRUE(MarkerBox(img).isEmpty());
            EXPECT_EQ(view.LoadCount(), 1);
            // The page's thread is free: a script runs at once.
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(RunScript(view, QStringLiteral("6 * 7")).toInt(), 42);
            EXPECT_LT(clock.elapsed(), 2000);
            // The map's own script never fails on them (only a page whose
            // text is no script may log its syntax error).
            ASSERT_TRUE(ConsoleCaughtUp(view));
            for (const QString& error : view.ScriptErrors())
                EXPECT_TRUE(!inPlace && error.contains(QLatin1String("SyntaxError")))
                    << error.toStdString();
        }
    }
}

// A long drive followed second by second: the map moves far beyond what it
// drew at the start, and the whole view still shows the ground's grid on
// the tile boundaries of the zoom and the route back to the view's edge.
TEST_F(MapBrowserTest, FollowingALongDriveKeepsTheGridAndTheRouteAcrossTheWholeView) {
    MapBrowser view;
    view.resize(kViewW, kViewH);
    view.show();
    const auto isGrid = [](QRgb c) {
        return std::abs(qRed(c) - 0xe3) <= 8 && std::abs(qGreen(c) - 0xdf) <= 8 &&
               std::abs(qBlue(c) - 0xd6) <= 8;
    };
    const auto isGround = [](QRgb c) {
        return std::abs(qRed(c) - 0xf2) <= 4 && std::abs(qGreen(c) - 0xef) <= 4 &&
               std::abs(qBlue(c) - 0xe9) <= 4;
    };
    // Grid colour within a pixel of p, along the line's own direction.
    const auto gridNear = [&](const QImage& img, QPoint p, bool vertical) {
        for (int d = -1; d <= 1; ++d) {
            const QPoint q = vertical ? p + QPoint(d, 0) : p + QPoint(0, d);
            if (img.valid(q) && isGrid(img.pixel(q)))
                return true;
        }
        return false;
    };
    // Eastward, 40 px a second at the page's zoom: 24 seconds go 960 px,
    // three views and more.
    const double lat = 25.0, lon0 = 121.0;
    const double step = 40.0 * 360.0 / (256.0 * std::pow(2.0, kZoom));
    Route route;
    for (int second = 0; second <= 24; ++second) {
        const double lon = lon0 + second * step;
        route.push_back({Six(lat), Six(lon)});
        const QImage img = Show(view, route, route.back());
        if (second % 4 != 0)
            continue;
        SCOPED_TRACE(second);
        ASSERT_EQ(MarkerBox(img), QRect(150 - kMarkerW / 2, 140 - kMarkerH, kMarkerW, kMarkerH));
        // The route from the view's left edge to the marker.
        if (second >= 4) {
            for (int x : {3, 40, 80, 120})
                EXPECT_TRUE(RedNear(img, QPoint(x, 140))) << x;
        }
        // Grid lines where the world's pixels cross a multiple of 256;
        // ground between them.
        const QPointF centre = World(lat, lon);
        const QPointF topLeft = centre - QPointF(kViewW / 2.0, kViewH / 2.0);
        int lines = 0;
        for (double wx = std::ceil(topLeft.x() / 256) * 256; wx < topLeft.x() + kViewW; wx += 256) {
            const int x = static_cast<int>(std::lround(wx - topLeft.x()));
            for (int y : {100, 200, 240}) { // below the zoom buttons, above the scale
                EXPECT_TRUE(gridNear(img, QPoint(x, y), true))
                    << "vertical line at " << x << "," << y;
                ++lines;
            }
        }
        for (double wy = std::ceil(topLeft.y() / 256) * 256; wy < topLeft.y() + kViewH; wy += 256) {
            const int y = static_cast<int>(std::lround(wy - topLeft.y()));
            for (int x : {5, 100, 200, 295})
                EXPECT_TRUE(gridNear(img, QPoint(x, y), false))
                    << "horizontal line at " << x << "," << y;
        }
        EXPECT_GT(lines, 0);
        for (QPoint p : {QPoint(2, 30), QPoint(297, 30), QPoint(297, 200)}) {
            const QPointF w = topLeft + QPointF(p);
            const bool onLine = std::fmod(w.x(), 256) < 3 || std::fmod(w.x(), 256) > 253 ||
                                std::fmod(w.y(), 256) < 3 || std::fmod(w.y(), 256) > 253;
            if (!onLine) {
                EXPECT_TRUE(isGround(img.pixel(p))) << "ground at " << p.x() << "," << p.y();
            }
        }
    }
    EXPECT_EQ(view.LoadCount(), 1);
    ASSERT_TRUE(ConsoleCaughtUp(view));
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
}

// A route of hundreds of points, loaded with the page or grown second by
// second, is one unbroken line up to the marker.
TEST_F(MapBrowserTest, ALongRouteIsOneUnbrokenLineLoadedWholeOrGrown) {
    const double lat = 25.0, lon0 = 121.0;
    const double step = 4.0 * 360.0 / (256.0 * std::pow(2.0, kZoom)); // 4 px east
    const auto route = [&](int points) {
        Route out;
        for (int i = 0; i < points; ++i)
            out.push_back({Six(lat), Six(lon0 + i * step)});
        return out;
    };
    struct Case {
        const char* name;
        std::vector<int> shown; // route lengths shown one after the other
    };
    for (const Case& c :
         {Case{"loaded whole", {270}}, Case{"grown", {240, 250, 255, 258, 264, 270}}}) {
        SCOPED_TRACE(c.name);
        MapBrowser view;
        view.resize(kViewW, kViewH);
        view.show();
        QImage img;
        for (int points : c.shown)
            img = Show(view, route(points), route(points).back());
        ASSERT_EQ(view.LoadCount(), 1);
        ASSERT_EQ(MarkerBox(img), QRect(150 - kMarkerW / 2, 140 - kMarkerH, kMarkerW, kMarkerH));
        // Every column from the view's edge to the marker crosses the line.
        std::vector<int> gaps;
        for (int x = 0; x < 148; ++x) {
            bool red = false;
            for (int y = 138; y <= 142; ++y)
                red = red || IsRouteRed(img.pixel(x, y));
            if (!red)
                gaps.push_back(x);
        }
        EXPECT_TRUE(gaps.empty()) << "first gap at x = " << gaps.front();
    }
}

TEST_F(MapBrowserTest, OfflineMapTakesCallsInAnyOrderWithoutThrowing) {
    MapBrowser view;
    view.resize(kViewW, kViewH);
    view.show();
    Show(view, {}, {10.0, 20.0});
    const QString script = QStringLiteral(R"((function () {
        try {
            var g = google.maps;
            var marker = new g.Marker({position: new g.LatLng(1, 2), icon: 'missing.ico'});
            var line = new g.Polyline({path: [new g.LatLng(1, 2), {lat: 3, lng: 4}, null, 'x']});
            line.setMap(null);
            line.setMap(undefined);
            var lonely = new g.Map(null, {});
            var map = new g.Map(document.getElementById('map-canvas'), {zoom: 'x', center: 5});
            marker.setMap(map);
            line.setMap(map);
            new g.Polyline({path: 7, strokeWeight: 'wide', map: map});
            new g.Marker();
            new g.LatLng('north', undefined).lat();
            g.event.addDomListener(null, 'load', null);
            g.event.addDomListener(window, 'load', function () {});
            // As with the service: made with or without new, an instance of its name.
            if (!(marker instanceof g.Marker) || !(map instanceof g.Map) ||
                g.LatLng(5, 6).lng() !== 6 || !(g.LatLng(5, 6) instanceof g.LatLng))
                return 'not the service\'s objects';
            return 'ok ' + g.MapTypeId.ROADMAP;
        } catch (e) {
            return 'threw ' + e;
        }
    })())");
    EXPECT_EQ(RunScript(view, script).toString().toStdString(), "ok roadmap");
    // The drawing scheduled by the calls runs right after the script; what
    // it logs arrives before the console mark.
    ASSERT_TRUE(ConsoleCaughtUp(view));
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
}

// A raster tile server on loopback: tiles in two colours like a chessboard,
// so the test can tell where the map put each one.
class TileServer {
public:
    static QColor Colour(int x, int y) {
        return (x + y) % 2 == 0 ? QColor(120, 200, 120) : QColor(120, 120, 200);
    }
    TileServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    QString Template() const {
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server_.serverPort());
    }
    QStringList paths;
    QStringList userAgents;

private:
    void Answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.split(' ');
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
        paths << path;
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith("user-agent:"))
                userAgents << QString::fromLatin1(line.mid(11).trimmed());
        const QStringList parts = path.split('/'); // "", z, x, "y.png"
        QByteArray body;
        if (parts.size() == 4) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(Colour(parts[2].toInt(), parts[3].section('.', 0, 0).toInt()));
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            tile.save(&buffer, "PNG");
        }
        socket->write((body.isEmpty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                      QByteArray("Content-Type: image/png\r\nConnection: close\r\n") +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer server_;
};

// The page gets its tiles through our scheme, fetched by the program with
// its own User-Agent and kept in the cache folder.
TEST_F(MapBrowserTest, ConfiguredTilesLieUnderTheRouteAndNothingElseIsFetched) {
    TileServer tiles;
    ASSERT_TRUE(tiles.Listen());
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    tiles::TileChoice choice;
    choice.source = tiles::ParseTileSource(tiles.Template().toStdString());
    ASSERT_EQ(choice.source.problem, "");
    choice.attribution = "Test tiles";
    const tiles::MapTiles source(choice, cacheDir.path().toStdString(),
                                 QByteArrayLiteral("Vireo/0.0 (tests)"));
    ASSERT_NE(source.Handler(), nullptr);
    MapBrowser view(source.Layer(), source.Handler(), nullptr);
    view.resize(kViewW, kViewH);
    view.show();
    const double lat0 = 25.0, lon0 = 121.0;
    const Route route = {{24.9995, 120.999}, {25.0, 121.0}};
    // Tiles arrive after the page has loaded; wait (bounded) for them.
    QImage img = Show(view, route, {25.0, 121.0});
    QElapsedTimer clock;
    clock.start();
    const QPointF origin = World(lat0, lon0) - QPointF(kViewW / 2.0, kViewH / 2.0);
    const auto tileColourAt = [&](QPoint p) {
        const QPointF w = origin + QPointF(p) + QPointF(0.5, 0.5);
        return TileServer::Colour(static_cast<int>(std::floor(w.x() / 256)),
                                  static_cast<int>(std::floor(w.y() / 256)));
    };
    // (Not the bottom right corner: the tiles' credit line stands there.)
    const QPoint samples[] = {{5, 5}, {290, 5}, {5, 200}, {290, 230}, {200, 60}, {60, 120}};
    const auto allTilesShown = [&] {
        for (QPoint p : samples)
            if (img.pixelColor(p) != tileColourAt(p))
                return false;
        return true;
    };
    while (!allTilesShown() && clock.elapsed() < 10000) {
        QTest::qWait(50);
        img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    SaveShot(img);
    for (QPoint p : samples)
        EXPECT_EQ(img.pixelColor(p), tileColourAt(p)) << p.x() << "," << p.y();
    const QPoint start = InView(24.9995, 120.999, lat0, lon0);
    EXPECT_TRUE(RedNear(img, (start + QPoint(150, 140)) / 2)); // the route over the tiles
    EXPECT_EQ(MarkerBox(img), QRect(150 - kMarkerW / 2, 140 - kMarkerH, kMarkerW, kMarkerH));
    // The tile server saw nothing but tiles, each asked once, by us.
    ASSERT_FALSE(tiles.paths.isEmpty());
    for (const QString& path : tiles.paths)
        EXPECT_TRUE(path.startsWith(QLatin1String("/17/")) && path.endsWith(QLatin1String(".png")))
            << path.toStdString();
    EXPECT_EQ(tiles.paths.removeDuplicates(), 0);
    for (const QString& agent : tiles.userAgents)
        EXPECT_EQ(agent.toStdString(), "Vireo/0.0 (tests)");
    EXPECT_EQ(tiles.userAgents.size(), tiles.paths.size());
    // The tiles went to the cache folder (stored before they were handed on).
    const QStringList sources = QDir(cacheDir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(sources.size(), 1);
    EXPECT_TRUE(sources[0].startsWith(QLatin1String("127.0.0.1_"))) << sources[0].toStdString();
    EXPECT_TRUE(QDir(cacheDir.filePath(sources[0] + QStringLiteral("/17"))).exists());
}

// Tiles answered by the program's own URL scheme, as the map gets them: a
// test scheme here, tiles in two colours like a chessboard at the zoom they
// were asked for, some failing on purpose.
class SchemeTiles : public QWebEngineUrlSchemeHandler {
public:
    static constexpr const char* kScheme = "vireotest";
    static QColor Colour(int x, int y) {
        return (x + y) % 2 == 0 ? QColor(40, 160, 90) : QColor(60, 90, 190);
    }
    // vireotest://tiles/z/x/y: parts "", z, x, y of the path.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QStringList parts = job->requestUrl().path().split('/');
        if (parts.size() != 4) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        const QString key = parts.mid(1).join('/');
        asked << key;
        if (failing.contains(key)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(Colour(parts[2].toInt(), parts[3].toInt()));
        auto* buffer = new QBuffer(job);
        buffer->open(QIODevice::WriteOnly);
        tile.save(buffer, "PNG");
        buffer->close();
        buffer->open(QIODevice::ReadOnly);
        job->reply("image/png", buffer);
    }
    static QString Template() { return QStringLiteral("vireotest://tiles/{z}/{x}/{y}"); }
    QStringList asked;   // "z/x/y" of every tile asked for
    QStringList failing; // "z/x/y" of the tiles that fail
};

bool IsGroundOrGrid(QRgb c) {
    const bool ground = std::abs(qRed(c) - 0xf2) <= 4 && std::abs(qGreen(c) - 0xef) <= 4 &&
                        std::abs(qBlue(c) - 0xe9) <= 4;
    const bool grid = std::abs(qRed(c) - 0xe3) <= 8 && std::abs(qGreen(c) - 0xdf) <= 8 &&
                      std::abs(qBlue(c) - 0xd6) <= 8;
    return ground || grid;
}

// The map takes the window's whole map area (larger than the page's own
// box): tiles right to its edges, under the route, the marker in the middle
// before and after a step of the drive. A tile that fails leaves the ground.
// Beyond the source's highest zoom its tiles are scaled up.
TEST_F(MapBrowserTest, TilesFillTheWholeAreaUnderTheRouteAndAFailedTileLeavesTheGround) {
    const struct {
        const char* name;
        int maxNativeZoom;
        QPoint failedAt; // the tile under this view point fails (none when negative)
    } cases[] = {
        {"tiles of the page's zoom", 19, {315, 20}},
        {"tiles of zoom 15 scaled up", 15, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeTiles tiles;
        MapTileSettings settings;
        settings.tileUrl = SchemeTiles::Template();
        settings.maxNativeZoom = c.maxNativeZoom;
        MapBrowser view(settings, nullptr);
        view.page()->profile()->installUrlSchemeHandler(SchemeTiles::kScheme, &tiles);
        view.resize(kAreaW, kAreaH);
        view.show();
        const int tileZoom = std::min(kZoom, c.maxNativeZoom);
        const double tilePx = 256.0 * std::pow(2.0, kZoom - tileZoom); // a tile in view pixels

        // The centre 60 px right of and 40 px below a corner of the tiles
        // of zoom 15 (a corner of those of zoom 17 too), so the view shows
        // several tiles of either.
        const QPointF near = World(25.0, 121.0);
        const QPointF corner(std::floor(near.x() / 1024) * 1024,
                             std::floor(near.y() / 1024) * 1024);
        const GeoPoint centre = PlaceAt(corner + QPointF(60, 40));
        const double lat0 = centre.lat, lon0 = centre.lon;
        // What lies under a view point for a map centred at (lat, lon).
        struct Under {
            QString key;
            QColor colour;
            bool nearLine; // within 3 px of a tile boundary of the zoom or of the source
        };
        const auto under = [&](double lat, double lon, QPoint p) {
            const QPointF w = World(lat, lon) - QPointF(kAreaW / 2.0, kAreaH / 2.0) + QPointF(p) +
                              QPointF(0.5, 0.5);
            const int tx = static_cast<int>(std::floor(w.x() / tilePx));
            const int ty = static_cast<int>(std::floor(w.y() / tilePx));
            const auto off = [](double v, double size) {
                const double r = std::fmod(v, size);
                return r < 3 || r > size - 3;
            };
            return Under{QStringLiteral("%1/%2/%3").arg(tileZoom).arg(tx).arg(ty),
                         SchemeTiles::Colour(tx, ty),
                         off(w.x(), 256) || off(w.y(), 256) || off(w.x(), tilePx) ||
                             off(w.y(), tilePx)};
        };
        if (c.failedAt.x() >= 0)
            tiles.failing << under(lat0, lon0, c.failedAt).key;

        // Points over the whole area, the strips beyond the page's
        // 300 x 280 box included; not under the controls (zoom top left,
        // scale bottom left) or the route and the marker near the middle.
        std::vector<QPoint> samples;
        for (int y : {8, 60, 110, 170, 230, 283, 296})
            for (int x : {8, 70, 130, 200, 260, 305, 328}) {
                const QPoint p(x, y);
                if ((x < 45 && y < 80) || (x < 110 && y > 265) ||
                    (std::abs(x - 150) < 60 && std::abs(y - 140) < 40))
                    continue;
                samples.push_back(p);
            }
        const auto judge = [&](const QImage& img, double lat, double lon,
                               std::vector<std::string>* wrong) {
            int strips = 0;
            for (QPoint p : samples) {
                const Under u = under(lat, lon, p);
                if (u.nearLine)
                    continue;
                const QRgb got = img.pixel(p);
                const bool right =
                    tiles.failing.contains(u.key) ? IsGroundOrGrid(got) : QColor(got) == u.colour;
                strips += p.x() >= kViewW || p.y() >= kViewH ? 1 : 0;
                if (!right && wrong)
                    wrong->push_back(std::to_string(p.x()) + "," + std::to_string(p.y()) + " is " +
                                     QColor(got).name().toStdString() + ", tile " +
                                     u.key.toStdString());
                if (!right && !wrong)
                    return -1;
            }
            return strips;
        };
        const auto showsAll = [&](double lat, double lon) {
            return [&, lat, lon](const QImage& i) {
                return judge(i, lat, lon, nullptr) >= 0 && !MarkerBox(i).isEmpty();
            };
        };

        // A drive 80 px west to east ending at the centre.
        const GeoPoint start = PlaceAt(corner + QPointF(-20, 40));
        Show(view, {start, centre}, centre, nullptr, false);
        QImage img = GrabWhen(view, showsAll(lat0, lon0));
        ASSERT_EQ(img.size(), QSize(kAreaW, kAreaH));
        std::vector<std::string> wrong;
        EXPECT_GE(judge(img, lat0, lon0, &wrong), 8) << "too few points in the strips";
        EXPECT_TRUE(wrong.empty()) << wrong.front();
        const QPoint middle(kAreaW / 2, kAreaH / 2);
        EXPECT_TRUE(RedNear(img, middle - QPoint(40, 0))) << "the route over the tiles";
        const QRect marker = MarkerBox(img);
        EXPECT_EQ(marker.size(), QSize(kMarkerW, kMarkerH));
        EXPECT_LE(std::abs(marker.center().x() + 1 - middle.x()), 1) << marker.center().x();
        EXPECT_EQ(marker.bottom() + 1, middle.y());
        // Only the tiles the view shows, all of the source's zoom.
        std::set<QString> inView;
        for (int y = 0; y < kAreaH; y += 8)
            for (int x = 0; x < kAreaW; x += 8)
                inView.insert(under(lat0, lon0, QPoint(x, y)).key);
        for (int x = 0; x < kAreaW; x += 8)
            inView.insert(under(lat0, lon0, QPoint(x, kAreaH - 1)).key);
        for (int y = 0; y < kAreaH; y += 8)
            inView.insert(under(lat0, lon0, QPoint(kAreaW - 1, y)).key);
        inView.insert(under(lat0, lon0, QPoint(kAreaW - 1, kAreaH - 1)).key);
        ASSERT_FALSE(tiles.asked.isEmpty());
        for (const QString& key : tiles.asked)
            EXPECT_TRUE(inView.count(key)) << "asked for " << key.toStdString();

        // The next second, 100 px further east: the map follows, the marker
        // stays in the middle, tiles come in at the right edge.
        const GeoPoint next = PlaceAt(corner + QPointF(160, 40));
        const double lat1 = next.lat, lon1 = next.lon;
        Show(view, {start, centre, next}, next, nullptr, false);
        img = GrabWhen(view, [&](const QImage& i) {
            return showsAll(lat1, lon1)(i) && RedNear(i, middle - QPoint(50, 0));
        });
        wrong.clear();
        EXPECT_GE(judge(img, lat1, lon1, &wrong), 8);
        EXPECT_TRUE(wrong.empty()) << wrong.front();
        EXPECT_TRUE(RedNear(img, middle - QPoint(50, 0)));
        EXPECT_EQ(MarkerBox(img).bottom() + 1, middle.y());
        EXPECT_LE(std::abs(MarkerBox(img).center().x() + 1 - middle.x()), 1);
        EXPECT_EQ(view.LoadCount(), 1);
        ASSERT_TRUE(ConsoleCaughtUp(view));
        EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
    }
}

// Opens the addresses the desktop would hand to its browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// The attribution comes from a file or a setting: markup in it is shown as
// text, never made into elements. It sits in the bottom right corner of the
// area; its link opens in the desktop's browser and the map stays.
TEST_F(MapBrowserTest, AttributionIsPlainTextBottomRightAndItsLinkOpensOutsideTheMap) {
    const QString text = QStringLiteral("<b>Tiles</b> & <img src=x onerror=alert(1)> makers");
    const QString link = QStringLiteral("https://tiles.example.org/copyright");
    MapTileSettings settings;
    settings.attribution = text;
    settings.attributionUrl = link;
    MapBrowser view(settings, nullptr);
    view.resize(kAreaW, kAreaH);
    view.show();
    Show(view, {{25.0, 121.0}}, {25.0, 121.0});

    const QVariantMap found = RunScript(view, QStringLiteral(R"((function () {
        var box = document.querySelector('.leaflet-control-attribution');
        if (!box)
            return {};
        var a = box.querySelector('a'), r = box.getBoundingClientRect();
        var l = (a || box).getBoundingClientRect();
        return {text: box.textContent, elements: box.querySelectorAll('*').length,
                href: a ? a.href : '', left: r.left, top: r.top, right: r.right,
                bottom: r.bottom, linkX: (l.left + l.right) / 2, linkY: (l.top + l.bottom) / 2};
    })())"))
                                  .toMap();
    ASSERT_FALSE(found.isEmpty()) << "no attribution on the map";
    EXPECT_EQ(found.value("text").toString(), text);
    EXPECT_EQ(found.value("elements").toInt(), 1); // the link alone
    EXPECT_EQ(found.value("href").toString(), link);
    const QRectF box(QPointF(found.value("left").toDouble(), found.value("top").toDouble()),
                     QPointF(found.value("right").toDouble(), found.value("bottom").toDouble()));
    EXPECT_NEAR(box.right(), kAreaW, 2);
    EXPECT_NEAR(box.bottom(), kAreaH, 2);
    EXPECT_GT(box.width(), 60);
    // The link's text is on the screen there: link-blue pixels.
    const QImage img = GrabWhen(view, [&](const QImage& i) {
        for (int y = static_cast<int>(box.top()); y < box.bottom(); ++y)
            for (int x = static_cast<int>(box.left()); x < box.right(); ++x)
                if (i.valid(x, y) && qBlue(i.pixel(x, y)) > qRed(i.pixel(x, y)) + 60)
                    return true;
        return false;
    });
    int linkPixels = 0;
    for (int y = static_cast<int>(box.top()); y < box.bottom(); ++y)
        for (int x = static_cast<int>(box.left()); x < box.right(); ++x)
            linkPixels += img.valid(x, y) && qBlue(img.pixel(x, y)) > qRed(img.pixel(x, y)) + 60;
    EXPECT_GT(linkPixels, 20);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QSignalSpy loads(&view, &QWebEngineView::loadStarted);
    const QUrl page = view.url();
    QWidget* input = view.focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {},
                      QPoint(found.value("linkX").toInt(), found.value("linkY").toInt()));
    QElapsedTimer clock;
    clock.start();
    while (catcher.opened.isEmpty() && clock.elapsed() < 5000)
        QTest::qWait(10);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.opened.size(), 1) << "the desktop's browser was not asked";
    EXPECT_EQ(catcher.opened.front(), QUrl(link));
    // The map is still the page's: no load began, its script still answers.
    ASSERT_TRUE(ConsoleCaughtUp(view));
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(view.url(), page);
    EXPECT_EQ(RunScript(view, QStringLiteral("typeof vireoMap.update")).toString(),
              QStringLiteral("function"));
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
}

// A source's file may bring an attribution of any length (a damaged or
// hostile one: kilobytes without a space): it keeps to a strip at the
// bottom, and the map above it stays in sight.
TEST_F(MapBrowserTest, AnAttributionOfAnyLengthKeepsToAStripAtTheBottom) {
    MapTileSettings settings;
    settings.attribution = QString(6000, QLatin1Char('W'));
    MapBrowser view(settings, nullptr);
    view.resize(kAreaW, kAreaH);
    view.show();
    Show(view, {{25.0, 121.0}}, {25.0, 121.0});
    const QVariantMap found = RunScript(view, QStringLiteral(R"((function () {
        var box = document.querySelector('.leaflet-control-attribution');
        if (!box)
            return {};
        var r = box.getBoundingClientRect();
        return {length: box.textContent.length, left: r.left, top: r.top, bottom: r.bottom};
    })())"))
                                  .toMap();
    ASSERT_FALSE(found.isEmpty()) << "no attribution on the map";
    EXPECT_EQ(found.value("length").toInt(), 6000);
    EXPECT_GE(found.value("left").toDouble(), 0);
    EXPECT_GE(found.value("top").toDouble(), kAreaH - 45);
    EXPECT_NEAR(found.value("bottom").toDouble(), kAreaH, 2);
}

// The rest of a drive: thin, muted lines under the recording's red route,
// crafted coordinates left out, gone again when the route is cleared. The
// page file stays what the page writer made.
TEST_F(MapBrowserTest, TheRestOfTheDriveLiesMutedUnderTheRoute) {
    MapBrowser view(nullptr);
    view.resize(kViewW, kViewH);
    view.show();
    const double lat0 = 25.0, lon0 = 121.0;
    const Route route = {{25.0, 121.0}, {25.0, 121.0004}};
    Show(view, route, {25.0, 121.0});
    const auto readPage = [&] {
        QFile file(dir_.filePath(QStringLiteral("googlemap.html")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    const std::string page = readPage();
    ASSERT_FALSE(page.empty());
    // West of the route, along its latitude: a part of the drive, and one
    // whose crafted values must not break the others.
    view.ShowDrive(
        {{1, {{0, {25.0, 120.9990}}, {1, {25.0, 121.0}}}},
         {2,
          {{0, {1e300, 121.0}}, {1, {95.0, 500.0}}, {2, {25.0002, 120.9992}}, {3, {-91.0, 0.0}}}}});
    // A blue well apart from the ground, the grid and the route's red.
    const auto muted = [](QRgb c) {
        return qBlue(c) > 150 && qBlue(c) > qRed(c) + 50 && qBlue(c) > qGreen(c) + 40;
    };
    const QPoint west = InView(25.0, 120.9994, lat0, lon0);
    const auto mutedNear = [&](const QImage& img, QPoint p) {
        for (int dy = -2; dy <= 2; ++dy)
            if (img.valid(p.x(), p.y() + dy) && muted(img.pixel(p.x(), p.y() + dy)))
                return true;
        return false;
    };
    QImage img = GrabWhen(view, [&](const QImage& i) { return mutedNear(i, west); });
    EXPECT_TRUE(mutedNear(img, west)) << "no drive line west of the route";
    // The route itself stays red over the drive.
    EXPECT_TRUE(RedNear(img, InView(25.0, 121.0002, lat0, lon0)));
    EXPECT_EQ(readPage(), page);
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();

    view.ClearRoute();
    img = GrabWhen(view, [&](const QImage& i) { return !mutedNear(i, west); });
    EXPECT_FALSE(mutedNear(img, west)) << "the drive stayed after the route was cleared";
}

// A click on the drive's lines, as the page sees the pointer: over a line
// (within 30 px of it) the pointer is a hand and a click picks the second
// nearest to it, of the loaded recording's own line ahead of the marker
// too; away from the lines the pointer stays the map's and a click picks
// nothing.
TEST_F(MapBrowserTest, AClickOnTheDrivesLinesPicksTheSecondNearIt) {
    MapBrowser view(nullptr);
    view.resize(kViewW, kViewH);
    view.show();
    const double lat0 = 25.0, lon0 = 121.0;
    Show(view, {{lat0, lon0}}, {lat0, lon0});
    // The loaded recording (row 3) from the marker eastwards, a place every
    // 0.0002° (about 19 px); the next one (row 4) 0.0003° (about 37 px)
    // north of it.
    RouteLine loaded{3, {}}, next{4, {}};
    for (int s = 0; s < 5; ++s) {
        loaded.Places.push_back({s, {lat0, lon0 + 0.0002 * s}});
        next.Places.push_back({s, {lat0 + 0.0003, lon0 + 0.0002 * s}});
    }
    view.ShowDrive({loaded, next});
    QSignalSpy picked(&view, &MapBrowser::RoutePicked);
    // The pointer's move and click at a point of the view, as the page gets
    // them; the pointer's look there afterwards.
    const auto pointer = [&](QPoint at, bool click) {
        return RunScript(view, QStringLiteral(R"((function (x, y, click) {
            var box = document.querySelector('.leaflet-container');
            var r = box.getBoundingClientRect();
            var at = {clientX: r.left + x, clientY: r.top + y, bubbles: true};
            box.dispatchEvent(new MouseEvent('mousemove', at));
            if (click) {
                box.dispatchEvent(new MouseEvent('mousedown', at));
                box.dispatchEvent(new MouseEvent('mouseup', at));
                box.dispatchEvent(new MouseEvent('click', at));
            }
            return getComputedStyle(box).cursor;
        })(%1, %2, %3))")
                                   .arg(at.x())
                                   .arg(at.y())
                                   .arg(click ? QStringLiteral("true") : QStringLiteral("false")))
            .toString()
            .toStdString();
    };
    const QPoint nextThird = InView(lat0 + 0.0003, lon0 + 0.0004, lat0, lon0);
    const QPoint ahead = InView(lat0, lon0 + 0.0008, lat0, lon0);
    // Wait for the lines: the pointer is a hand over them once drawn.
    QElapsedTimer clock;
    clock.start();
    while (pointer(nextThird, false) != "pointer" && clock.elapsed() < 5000)
        QTest::qWait(20);

    const struct {
        const char* what;
        QPoint at;
        std::string cursor;
        int row, second; // -1: nothing picked
    } cases[] = {
        {"away from the lines", ahead + QPoint(0, 60), "grab", -1, -1},
        {"beside the next line", nextThird + QPoint(3, -12), "pointer", 4, 2},
        {"the route ahead of the marker", ahead + QPoint(-6, 20), "pointer", 3, 4},
        {"beyond the reach of the line's end", ahead + QPoint(45, 0), "grab", -1, -1},
        {"between the lines, nearer the loaded", InView(lat0 + 0.00012, lon0, lat0, lon0),
         "pointer", 3, 0},
    };
    // Waits until `count` picks have come (bounded).
    const auto picks = [&](qsizetype count) {
        QElapsedTimer waited;
        waited.start();
        while (picked.size() < count && waited.elapsed() < 5000)
            QTest::qWait(10);
        return picked.size() >= count;
    };
    for (const auto& c : cases) {
        const qsizetype before = picked.size();
        EXPECT_EQ(pointer(c.at, true), c.cursor) << c.what;
        if (c.row >= 0) {
            ASSERT_TRUE(picks(before + 1)) << c.what;
            EXPECT_EQ(picked.last(), (QVariantList{c.row, c.second})) << c.what;
            continue;
        }
        // Nothing picked: a click reported after it (at the marker) is the
        // next pick, the page's messages coming in order.
        RunScript(view, QStringLiteral("console.info('vireo-route-click %1 %2 17')")
                            .arg(lat0, 0, 'f', 6)
                            .arg(lon0, 0, 'f', 6));
        ASSERT_TRUE(picks(before + 1)) << c.what;
        EXPECT_EQ(picked.at(before), (QVariantList{3, 0})) << c.what;
    }
    EXPECT_TRUE(view.ScriptErrors().isEmpty()) << view.ScriptErrors().join('\n').toStdString();
}

TEST(MapRequestBlocker, LetsOnlyThePageItsMarkerAndOurTileSchemeThrough) {
    MapRequestBlocker none(QString{});
    MapRequestBlocker tiles(QString::fromLatin1(kTileUrlTemplate));
    const QUrl page(QStringLiteral("file:///opt/vireo/googlemap.html"));
    EXPECT_FALSE(none.Allows(page)); // no page shown yet: no file at all
    none.SetPage(QStringLiteral("/opt/vireo/googlemap.html"));
    tiles.SetPage(QStringLiteral("/opt/vireo/googlemap.html"));
    const struct {
        const char* url;
        bool withoutTiles, withTiles;
    } cases[] = {
        {"file:///opt/vireo/googlemap.html", true, true},
        {"file:///opt/vireo/maker.ico", true, true},
        {"file:///opt/vireo/other.png", false, false},
        {"file:///opt/vireo/sub/maker.ico", false, false},
        {"file:///opt/maker.ico", false, false},
        {"file:///opt/vireo/../vireo/maker.ico", true, true},
        {"file:///opt/vireo/../maker.ico", false, false},
        {"file:///etc/passwd", false, false},
        {"file://host/opt/vireo/maker.ico", false, false},
        {"qrc:/vireo/map/offline-maps.js", true, true},
        {"data:image/svg+xml,%3Csvg%3E", true, true},
        {"blob:file:///1234", true, true},
        {"https://maps.googleapis.com/maps/api/js?v=3.exp&sensor=false", false, false},
        {"http://127.0.0.1/x", false, false},
        {"https://tile.openstreetmap.org/17/1/2.png", false, false},
        {"wss://tiles.example.org/", false, false},
        {"ftp://tiles.example.org/17/1/2.png", false, false},
        {"vireotile://tiles/17/1/2", false, true},
        {"vireotile://other/17/1/2", false, false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(none.Allows(url), c.withoutTiles) << c.url;
        EXPECT_EQ(tiles.Allows(url), c.withTiles) << c.url;
    }

    // The page itself never reaches a server, whatever template it is given:
    // online tiles come through the program's scheme.
    const MapRequestBlocker remote(QStringLiteral("https://tiles.example.org/{z}/{x}/{y}.png"));
    EXPECT_FALSE(remote.Allows(QUrl(QStringLiteral("https://tiles.example.org/17/1/2.png"))));

    // Tiles the program answers itself, by a scheme it registered (the
    // test's, here); a scheme the program does not answer passes nothing.
    const MapRequestBlocker own(SchemeTiles::Template());
    EXPECT_TRUE(own.Allows(QUrl(QStringLiteral("vireotest://tiles/17/1/2"))));
    EXPECT_FALSE(own.Allows(QUrl(QStringLiteral("vireotest://other/17/1/2"))));
    EXPECT_FALSE(own.Allows(QUrl(QStringLiteral("https://tiles/17/1/2"))));
    const MapRequestBlocker unknown(QStringLiteral("madeup://tiles/{z}/{x}/{y}"));
    EXPECT_FALSE(unknown.Allows(QUrl(QStringLiteral("madeup://tiles/17/1/2"))));
}

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    // The engine as the program starts it (as root without its sandbox).
    // The view works without a display.
    vireo::PrepareWebEngine(false);
    QWebEngineUrlScheme tileScheme(vireo::SchemeTiles::kScheme);
    tileScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    tileScheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(tileScheme);
    vireo::RegisterTileScheme();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "MapBrowserTest.moc"
