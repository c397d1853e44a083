// What the map costs per second of playback at the end of a 50-minute drive
// (3001 records), in the real map view: the window thread's time for one
// second's map (map track rebuilt from slot 0, page written, map told), the
// time from that call to the new frame in the view, and the CPU the page's
// renderer process spends per second. Two ways side by side: the map updated
// in place (what the program does) and the page loaded again every second.
//
//   bench_map_update [SECONDS]   (default 10 seconds of playback per way)
//
// Runs the browser engine: start it inside scripts/netns-run.

#include "map/MapBrowser.h"
#include "map/MapPageText.h"
#include "map/MapPageWriter.h"
#include "map/MapRouteUpdate.h"
#include "map/PageFile.h"
#include "map/WebEngineSetup.h"
#include "track/MapTrack.h"
#include "track/TrackStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vireo;

// CPU time of a process, all its threads, in seconds (from their schedstat,
// in nanoseconds).
double ProcessCpuSeconds(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double total = 0.0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

// CPU time of the calling thread, ms: what the window thread spends, without
// the time others on a busy machine take from it.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A drive east along a parallel, one point a second, with the texts the
// reader writes beside the numbers (six decimals, as a side log's
// positions have).
void FillTrack(TrackStore& track) {
    for (int s = 0; s <= LastSlot; ++s) {
        track.Position[s] = {25.0417013, 121.4000003 + s * 0.000130};
        track.GpsLat[s].clear();
        MapPageText::AppendCoordinate(track.GpsLat[s], track.Position[s].lat);
        track.GpsLon[s].clear();
        MapPageText::AppendCoordinate(track.GpsLon[s], track.Position[s].lon);
    }
    track.GpsCount = LastSlot + 1;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double callMs = 0, callMaxMs = 0, frameMs = 0, frameMaxMs = 0, rendererCpu = 0;
    double trackMs = 0;             // of callMs: the map track rebuilt from slot 0
    double cpuMs = 0, cpuMaxMs = 0; // the window thread's CPU for the call
    int loads = 0;
};

Figures Run(bool reloadEverySecond, int seconds, const QString& folder) {
    TrackStore track;
    FillTrack(track);
    MapPageText text;
    PageFile file(folder.toStdString(), (folder + QStringLiteral("/data")).toStdString());
    MapState state;
    MapBrowser view;
    view.resize(300, 280);
    view.show();
    // One writer for the drive, as the window keeps one; the page loaded
    // again every second keeps its route's items the same way.
    MapPageWriter writer(text, file, view, state);
    MapPageRoute items;

    std::vector<double> tracks;
    const auto second = [&](int s) {
        QElapsedTimer clock;
        clock.start();
        BuildMapTrack(track, s, track.MapTrack);
        tracks.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (reloadEverySecond) { // the page loaded from its file every second, as before
            file.Write(text.Page(items.Items(track.MapTrack), track.Position[s]));
            view.OpenPage(folder.toStdString() + "/googlemap.html");
        } else {
            writer.Write(track.MapTrack, track.Position[s]);
        }
    };
    const auto waitIdle = [&] {
        QElapsedTimer clock;
        clock.start();
        while (view.Busy() && clock.elapsed() < 20000)
            QTest::qWait(5);
    };
    const int first = LastSlot - seconds;
    second(first);
    waitIdle();
    QTest::qWait(1000);

    const qint64 renderer = view.page()->renderProcessPid();
    std::vector<double> calls, frames, cpus;
    tracks.clear();
    const double cpuBefore = ProcessCpuSeconds(renderer);
    QElapsedTimer wall;
    wall.start();
    for (int s = first + 1; s <= LastSlot; ++s) {
        const QImage before = view.grab().toImage();
        QElapsedTimer clock;
        const double cpu0 = ThreadCpuMs();
        clock.start();
        second(s);
        calls.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpus.push_back(ThreadCpuMs() - cpu0);
        // The frame that shows the new second: the map has moved by then.
        double frameMs = -1;
        while (clock.elapsed() < 5000) {
            QTest::qWait(1);
            if (view.grab().toImage() != before) {
                frameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                break;
            }
        }
        frames.push_back(frameMs);
        // The next second starts a second after this one.
        const qint64 next = static_cast<qint64>(s - first) * 1000;
        while (wall.elapsed() < next)
            QTest::qWait(5);
    }
    const double cpu = ProcessCpuSeconds(renderer) - cpuBefore;
    Figures f;
    f.callMs = Median(calls);
    f.callMaxMs = *std::max_element(calls.begin(), calls.end());
    f.trackMs = Median(tracks);
    f.cpuMs = Median(cpus);
    f.cpuMaxMs = *std::max_element(cpus.begin(), cpus.end());
    f.frameMs = Median(frames);
    f.frameMaxMs = *std::max_element(frames.begin(), frames.end());
    f.rendererCpu = cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
    f.loads = view.LoadCount();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    // The engine as the program starts it.
    vireo::PrepareWebEngine(false);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;

    QTemporaryDir dir;
    QImage marker(32, 32, QImage::Format_ARGB32);
    marker.fill(QColor(200, 30, 30));
    marker.save(dir.filePath(QStringLiteral("maker.ico")), "ICO");

    const Figures inPlace = Run(false, seconds, dir.path());
    const Figures reload = Run(true, seconds, dir.path());
    std::printf("map at second 3000 of 3001 records, %d seconds of playback each way\n", seconds);
    std::printf("%-34s %14s %14s %s\n", "", "in place", "page reloaded", "ratio");
    std::printf("%-34s %8.3f (max %6.3f) %7.3f (max %6.3f) %.1fx\n", "window thread per second, ms",
                inPlace.callMs, inPlace.callMaxMs, reload.callMs, reload.callMaxMs,
                reload.callMs / inPlace.callMs);
    std::printf("%-34s %8.3f (max %6.3f) %7.3f (max %6.3f)\n", "  its CPU time, ms", inPlace.cpuMs,
                inPlace.cpuMaxMs, reload.cpuMs, reload.cpuMaxMs);
    std::printf("%-34s %8.3f %20.3f\n", "  of it the map track rebuild, ms", inPlace.trackMs,
                reload.trackMs);
    std::printf("%-34s %8.1f (max %6.1f) %7.1f (max %6.1f) %.1fx\n",
                "call to new frame in the view, ms", inPlace.frameMs, inPlace.frameMaxMs,
                reload.frameMs, reload.frameMaxMs, reload.frameMs / inPlace.frameMs);
    std::printf("%-34s %14.3f %14.3f %.1fx\n", "renderer CPU per second of play, s",
                inPlace.rendererCpu, reload.rendererCpu, reload.rendererCpu / inPlace.rendererCpu);
    std::printf("%-34s %14d %14d\n", "page loads", inPlace.loads, reload.loads);

    // The window thread's parts without the view: the page's bytes, their
    // file, and the script for the map.
    TrackStore track;
    FillTrack(track);
    BuildMapTrack(track, LastSlot, track.MapTrack);
    MapPageText text;
    PageFile file(dir.path().toStdString(), dir.filePath(QStringLiteral("data")).toStdString());
    MapRouteUpdate update;
    std::vector<GeoPoint> previous;
    BuildMapTrack(track, LastSlot - 1, previous);
    constexpr int kRounds = 200;
    // The page as the writer makes it every second: the route of the second
    // before kept, the new point added (not timed: the route before).
    MapPageRoute before;
    before.Items(previous);
    qint64 writeNsecs = 0, bytesNsecs = 0;
    QElapsedTimer clock;
    for (int i = 0; i < kRounds; ++i) {
        MapPageRoute items = before;
        clock.restart();
        const std::string page = text.Page(items.Items(track.MapTrack), track.Position[LastSlot]);
        bytesNsecs += clock.nsecsElapsed();
        file.Write(page);
        writeNsecs += clock.nsecsElapsed();
    }
    const double writeMs = static_cast<double>(writeNsecs) / 1e6 / kRounds;
    const double bytesMs = static_cast<double>(bytesNsecs) / 1e6 / kRounds;
    // The same page written whole, its route formatted from the first point.
    clock.restart();
    for (int i = 0; i < kRounds; ++i)
        file.Write(text.Page(track.MapTrack, track.Position[LastSlot]));
    const double wholeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 / kRounds;
    // The second before sent first (not timed), then the one that adds a point.
    std::size_t bytes = 0;
    qint64 nsecs = 0;
    for (int i = 0; i < kRounds; ++i) {
        update.Forget();
        update.Next(previous, track.Position[LastSlot - 1], false);
        clock.restart();
        bytes += update.Next(track.MapTrack, track.Position[LastSlot], false).size();
        nsecs += clock.nsecsElapsed();
    }
    const double scriptMs = static_cast<double>(nsecs) / 1e6 / kRounds;
    std::printf("page bytes and file, ms %.3f (of it the bytes %.3f; its route written whole "
                "%.3f); script for one second, ms %.3f (%zu bytes)\n",
                writeMs, bytesMs, wholeMs, scriptMs, bytes / kRounds);
    return 0;
}
