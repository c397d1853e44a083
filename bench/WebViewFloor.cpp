// The memory floor of the map view: the browser engine started as the
// program starts it, showing a page of one line in a view of the map's size,
// and nothing else (no map script, no player, no window around it). After
// SECONDS (default 10) it prints the PSS of its processes and quits;
// scripts/measure-playback runs it beside the viewer.
#include "map/WebEngineSetup.h"

#include <QApplication>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

long Field(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0)
            return std::atol(line.c_str() + name.size());
    return 0;
}

// The process and its descendants.
void Tree(long pid, std::vector<long>& out) {
    out.push_back(pid);
    std::ifstream tasks("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                        "/children");
    long child = 0;
    while (tasks >> child)
        Tree(child, out);
}

void PrintMemory() {
    std::vector<long> pids;
    Tree(static_cast<long>(QCoreApplication::applicationPid()), pids);
    long total = 0, anon = 0;
    for (long pid : pids) {
        const std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
        total += Field(rollup, "Pss:");
        anon += Field(rollup, "Pss_Anon:");
    }
    std::printf("browser engine alone: %zu processes, PSS %ld MB (%ld MB anonymous)\n", pids.size(),
                total / 1024, anon / 1024);
}

} // namespace

int main(int argc, char** argv) {
    vireo::PrepareWebEngine(false);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("web view floor"));
    view.resize(300, 280);
    view.setHtml(QStringLiteral("<html><body style=\"background:#f2efe9\">map</body></html>"));
    view.show();
    QTimer::singleShot(seconds * 1000, &app, [&app] {
        PrintMemory();
        app.quit();
    });
    return app.exec();
}
