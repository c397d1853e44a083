// The drive strip's cost, on a real display (run under Xvfb, in a private
// network namespace):
//  - loading a recording that stands alone against loading one of a drive
//    of 120 one-minute recordings with side logs (the strip's drive built,
//    its recordings' events read off the window's thread), each after a
//    folder change so that nothing is kept from the run before; the time
//    the strip waits for the events of the whole drive beside it;
//  - a seek through the strip into the next recording of the drive, until
//    its first frame is on the screen;
//  - a drive of 3001 recordings on the strip: setting it, drawing it, the
//    hover text and the seek's arithmetic.
// Prints milliseconds, medians of several runs; the recordings are made with
// ffmpeg and the demo side-log tool in a scratch folder.
//   xvfb-run -a scripts/netns-run build/release/bench/bench_drive_strip
#include "browser/DriveTimeline.h"
#include "map/WebEngineSetup.h"
#include "shell/DriveStrip.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

double Ms(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1.0e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <class Done> bool RunUntil(Done done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// "12110800" for minute `k` of a drive starting at 08:00.
std::string NameOf(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "1211%02d%02d", 8 + k / 60, k % 60);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("bench_drive_strip: needs a display (run it under xvfb-run)");
        return 0;
    }
    vireo::PrepareWebEngine(false);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::string tools = VIREO_DEMO_LOG;
    const std::string root = scratch.path().toStdString();
    const std::string alone = root + "/alone", drive = root + "/drive", other = root + "/other";
    for (const std::string& folder : {alone, drive, other})
        QDir().mkpath(QString::fromStdString(folder));

    // One minute made once, copied for every recording.
    const std::string piece = root + "/piece.asf";
    if (!Run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
             "testsrc2=size=640x480:rate=25 -c:v wmv2 -b:v 1M -an -t 60 -f asf '" +
             piece + "'")) {
        std::puts("bench_drive_strip: could not make the recording");
        return 1;
    }
    constexpr int kDrive = 120;
    std::string copies = "cp '" + piece + "' '" + alone + "/12111530.ASF' && '" + tools +
                         "' 60 0 153000 111226 > '" + alone + "/12111530.txt' && cp '" + piece +
                         "' '" + other + "/12111730.ASF'";
    for (int k = 0; k < kDrive; ++k) {
        const std::string name = NameOf(k);
        copies += " && cp '" + piece + "' '" + drive + "/" + name + ".ASF' && '" + tools + "' 60 " +
                  std::to_string(60 * k) + " " + name.substr(4) + "00 111226 > '" + drive + "/" +
                  name + ".txt'";
    }
    if (!Run(copies)) {
        std::puts("bench_drive_strip: could not make the drive");
        return 1;
    }

    vireo::Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 10000)) {
        std::puts("bench_drive_strip: the window did not show");
        return 1;
    }
    RunUntil([] { return false; }, 2000);

    // A click on row `row` of `folder`, after a folder change elsewhere.
    QElapsedTimer clock;
    const auto load = [&](const std::string& folder, int row, double* lookMs) {
        form.Dir1->SetPath(QString::fromStdString(other));
        form.Dir1->SetPath(QString::fromStdString(folder));
        RunUntil([] { return false; }, 300);
        form.List1->setCurrentItem(form.List1->topLevelItem(row));
        clock.restart();
        form.List1_Click();
        const double ms = Ms(clock);
        if (lookMs != nullptr) {
            form.Wait_DriveLook();
            *lookMs = Ms(clock);
        }
        RunUntil([] { return false; }, 300);
        return ms;
    };
    std::vector<double> aloneMs, driveMs, lookMs;
    constexpr int kRuns = 7;
    for (int run = 0; run < kRuns; ++run) {
        aloneMs.push_back(load(alone, 0, nullptr));
        double look = 0;
        driveMs.push_back(load(drive, kDrive / 2, &look));
        lookMs.push_back(look);
    }
    const int events = static_cast<int>(form.Strip->Drive().EventSeconds().size());
    std::printf("load, median of %d: alone %.1f ms, in a drive of %d %.1f ms (%+.1f ms, %.2fx); "
                "the drive's events on the strip %.1f ms after the click (%d events, %d "
                "recordings)\n",
                kRuns, Median(aloneMs), kDrive, Median(driveMs), Median(driveMs) - Median(aloneMs),
                Median(driveMs) / Median(aloneMs), Median(lookMs), events,
                form.Strip->Drive().RecordingCount());

    // The strip's own part of a load: the drive built, the look started.
    std::vector<double> showMs;
    for (int run = 0; run < kRuns; ++run) {
        form.Clear_DriveStrip();
        clock.restart();
        form.Show_DriveStrip();
        showMs.push_back(Ms(clock));
        form.Wait_DriveLook();
    }
    // The map's part: the drive's other recordings as muted lines.
    std::vector<double> routeMs;
    for (int run = 0; run < kRuns; ++run) {
        clock.restart();
        form.Show_DriveRoute();
        routeMs.push_back(Ms(clock));
    }
    std::printf("parts of a load in the drive of %d: the strip %.2f ms, the map's drive lines "
                "%.1f ms\n",
                kDrive, Median(showMs), Median(routeMs));

    // A seek through the strip into the next or the previous recording
    // (second 30 of it), until it is loaded, the bar stands at the second
    // and the player has presented a frame since the click.
    std::vector<double> seekMs;
    constexpr int kSeeks = 20;
    for (int run = 0; run < kSeeks; ++run) {
        const int recording = kDrive / 2 + (run + 1) % 2; // never the loaded one
        const long long before = form.picture1->PresentedFrames();
        clock.restart();
        form.Seek_Drive(60.0 * recording + 30);
        // Loaded, the bar at the second, and a frame presented since.
        if (!RunUntil(
                [&] {
                    return form.Track->RecIndex == recording && form.Slider1->value() == 30 &&
                           form.picture1->PresentedFrames() > before;
                },
                5000))
            std::puts("bench_drive_strip: no frame within 5 s of a seek");
        seekMs.push_back(Ms(clock));
        RunUntil([] { return false; }, 200);
    }
    std::sort(seekMs.begin(), seekMs.end());
    std::printf("a seek through the strip into another recording, click to its frame on "
                "screen, %d seeks: median %.1f ms, 95th percentile %.1f ms\n",
                kSeeks, Median(seekMs), seekMs[seekMs.size() * 95 / 100 - 1]);

    // 3001 one-minute recordings, an event every 7 minutes.
    std::vector<vireo::DriveRecording> recordings;
    for (int k = 0; k < 3001; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "12%02d%02d%02d.ASF", 10 + k / 1440, k / 60 % 24, k % 60);
        recordings.push_back({name, 60, k % 97 != 5});
    }
    vireo::DriveTimeline big(std::move(recordings));
    for (int k = 0; k < 3001; k += 7) {
        const int second[] = {31};
        big.SetEvents(k, second);
    }
    vireo::DriveStrip strip;
    strip.resize(969, vireo::kDriveStripHeight);
    std::vector<double> setMs, paintMs;
    for (int run = 0; run < kRuns; ++run) {
        clock.restart();
        strip.SetDrive(big, 1500 + run);
        setMs.push_back(Ms(clock));
        clock.restart();
        const QPixmap shot = strip.grab();
        paintMs.push_back(Ms(clock));
    }
    clock.restart();
    std::size_t chars = 0;
    for (int x = 0; x < 969; ++x)
        chars += big.HoverText(strip.Scale().SecondAt(x)).size();
    const double hover = Ms(clock) / 969;
    clock.restart();
    int sum = 0;
    for (int x = 0; x < 969; ++x)
        sum += big.PlaceAt(strip.Scale().SecondAt(x))->Recording;
    const double seek = Ms(clock) / 969;
    std::printf("a drive of 3001 recordings: set %.2f ms, drawn %.2f ms, hover text %.4f ms, "
                "seek place %.5f ms (%zu %d)\n",
                Median(setMs), Median(paintMs), hover, seek, chars, sum);
    return 0;
}
