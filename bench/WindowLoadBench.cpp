// The window's load paths on a real display (run under Xvfb, in a private
// network namespace):
//  - a click on the row of a 50-minute recording with a side log of 3001
//    records, until its first video frame is on screen, split into its
//    steps (side log, chart, map page, player open, first frame);
//  - a folder change into a folder of 1000 recordings, until all rows are
//    listed and drawn.
// Prints milliseconds; the recordings are made with ffmpeg in a scratch
// folder.
//   xvfb-run -a scripts/netns-run build/release/bench/bench_window_load
#include "map/WebEngineSetup.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

double Ms(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1.0e6;
}

// Lets events run until `done` or `limitMs`.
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("bench_window_load: needs a display (run it under xvfb-run)");
        return 0;
    }
    vireo::PrepareWebEngine(false);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::string tools = VIREO_DEMO_LOG;
    const std::string big = scratch.path().toStdString() + "/drive";
    const std::string many = scratch.path().toStdString() + "/many";
    QDir().mkpath(QString::fromStdString(big));
    QDir().mkpath(QString::fromStdString(many));

    // 50 minutes: ten seconds made once, then repeated without re-encoding.
    const std::string piece = scratch.path().toStdString() + "/piece.asf";
    if (!Run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
             "testsrc2=size=640x480:rate=25 -f lavfi -i anoisesrc=color=brown:amplitude=0.15 "
             "-c:v wmv2 -b:v 1M -c:a wmav2 -b:a 64k -t 10 -f asf '" +
             piece + "'") ||
        !Run("ffmpeg -hide_banner -loglevel error -nostdin -y -stream_loop 299 -i '" + piece +
             "' -c copy -f asf '" + big + "/12110930.ASF'") ||
        !Run("'" + tools + "' 3000 0 093000 111226 > '" + big + "/12110930.txt'")) {
        std::puts("bench_window_load: could not make the recordings");
        return 1;
    }
    // 1000 short recordings.
    const std::string one = scratch.path().toStdString() + "/one.asf";
    if (!Run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
             "testsrc2=size=640x480:rate=25 -f lavfi -i anoisesrc -c:v wmv2 -c:a wmav2 -t 1 "
             "-f asf '" +
             one + "'") ||
        !Run("cd '" + many + "' && for i in $(seq 1000); do cp '" + one +
             "' $(printf '12%02d%02d%02d.ASF' $((i / 600 + 10)) $((i / 60 % 10 + 10)) "
             "$((i % 60))); done")) {
        std::puts("bench_window_load: could not make the folder of recordings");
        return 1;
    }

    QDir::setCurrent(QString::fromStdString(big));
    vireo::Form1 form;
    form.Form_Load();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 10000)) {
        std::puts("bench_window_load: the window did not show");
        return 1;
    }
    RunUntil([] { return false; }, 3000); // the first map page

    // The click, step by step as the loader takes them.
    QElapsedTimer clock;
    clock.start();
    form.Clear_Chart();
    form.Draw_ChartGrid();
    const double grid = Ms(clock);
    clock.restart();
    form.SideLogReader.Read(big + "/12110930.txt", 3000, *form.Track, '.');
    const double sideLog = Ms(clock);
    std::printf("side log alone: %.1f ms for %d records\n", sideLog, form.Track->GpsCount);

    // The whole click, then its first frame.
    QTreeWidgetItem* row = form.List1->topLevelItem(0);
    if (row == nullptr) {
        std::puts("bench_window_load: the recording is not listed");
        return 1;
    }
    form.picture1->SetFileName("");
    RunUntil([] { return false; }, 500);
    const long long framesBefore = form.picture1->PresentedFrames();
    form.List1->setCurrentItem(row);
    clock.restart();
    form.List1_Click();
    const double click = Ms(clock);
    const bool shown =
        RunUntil([&] { return form.picture1->PresentedFrames() > framesBefore; }, 5000);
    const double firstFrame = Ms(clock);
    std::printf("click on a 50-minute recording: load %.1f ms, first frame on screen %.1f ms%s\n",
                click, firstFrame, shown ? "" : " (no frame within 5 s)");

    // The steps again, one by one, on the loaded recording.
    clock.restart();
    form.Clear_Chart();
    form.Draw_ChartGrid();
    form.Set_SpeedAxis();
    form.Draw_SpeedTrace(vireo::Form1::TraceForm::Load);
    const double chart = Ms(clock);
    clock.restart();
    form.Print_googleMap(form.Track->MapTrack, form.Track->Position[3000]);
    form.WebBrowser1->RefreshPage();
    const double page = Ms(clock);
    clock.restart();
    const std::string video = big + "/12110930.ASF";
    form.picture1->SetFileName("");
    const double close = Ms(clock);
    RunUntil([] { return false; }, 300);
    const long long before = form.picture1->PresentedFrames();
    clock.restart();
    form.picture1->SetFileName(video);
    const double open = Ms(clock);
    RunUntil([&] { return form.picture1->PresentedFrames() > before; }, 5000);
    const double frame = Ms(clock);
    std::printf("steps: side log %.1f ms, chart %.1f ms (grid alone %.1f), map page %.1f ms, "
                "player open %.1f ms (close %.1f), first frame %.1f ms after the open\n",
                sideLog, chart, grid, page, open, close, frame);

    // The folder change.
    clock.restart();
    form.Dir1->SetPath(QString::fromStdString(many));
    const double listed = Ms(clock);
    const int rows = form.List1->topLevelItemCount();
    QCoreApplication::processEvents(); // the last rows drawn
    const double drawn = Ms(clock);
    std::printf("folder of 1000 recordings: %d rows listed in %.1f ms, drawn at %.1f ms\n", rows,
                listed, drawn);
    return 0;
}
