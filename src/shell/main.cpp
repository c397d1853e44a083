// The viewer's entry point: one application, one window.
#include "base/Settings.h"
#include "map/TileScheme.h"
#include "map/WebEngineSetup.h"
#include "map/tiles/MapTiles.h"
#include "map/tiles/TileChoice.h"
#include "map/tiles/TileDiskCache.h"
#include "shell/CommandLine.h"
#include "shell/CompositionCount.h"
#include "shell/Form1.h"
#include "shell/QuietStart.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

// Before any thread exists. The media engine reads every recording on a
// thread of its own; with the C library's default (up to eight heaps per
// core) each such thread took a fresh heap and left some 10 MB of it behind,
// so playing on through a drive grew by that much per recording. Two heaps
// keep the freed memory in use for the next recording. A user's own
// MALLOC_ARENA_MAX wins.
void BoundHeaps() {
#ifdef M_ARENA_MAX
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr)
        ::mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace

int main(int argc, char** argv) {
    BoundHeaps();
    using vireo::CommandLine;
    // Help, version and a bad folder are answered before anything needs a
    // display.
    const CommandLine early = vireo::ParseCommandLine(Arguments(argc, argv));
    switch (early.action) {
    case CommandLine::Action::Help:
        std::fputs(vireo::UsageText("vireo").c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("vireo %s\n", VIREO_VERSION);
        return 0;
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "vireo: %s\n%s", early.message.c_str(),
                     vireo::UsageText("vireo").c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    if (!early.folder.empty()) {
        if (const std::string problem = vireo::CheckStartFolder(early.folder); !problem.empty()) {
            std::fprintf(stderr, "vireo: %s\n", problem.c_str());
            return 2;
        }
        // The viewer lists the folder it runs in, as when started there.
        if (::chdir(early.folder.c_str()) != 0) {
            std::perror(("vireo: " + early.folder).c_str());
            return 2;
        }
    }

    vireo::PrepareWebEngine(true);
    // The engine takes schemes only before the application object exists.
    vireo::RegisterTileScheme();
    vireo::QuietenStartReports();
    // The video and the map widgets share OpenGL contexts; this must be set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt gets the program's name and the options of its own that were given,
    // nothing else: the folder is ours, whatever it is called.
    std::vector<std::string> qtArgs{argc > 0 ? argv[0] : "vireo"};
    qtArgs.insert(qtArgs.end(), early.qtOptions.begin(), early.qtOptions.end());
    std::vector<char*> qtArgv;
    for (std::string& arg : qtArgs)
        qtArgv.push_back(arg.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size());
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("Vireo"));
    QApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vireo"));

    // The map's tiles: --tiles for this run, else the settings file's.
    const vireo::Settings settings = vireo::Settings::Load(vireo::Settings::DefaultPath());
    const vireo::tiles::TileChoice choice = vireo::tiles::ChooseTiles(early.tiles, settings);
    vireo::tiles::MapTiles tiles(
        choice,
        vireo::tiles::TileDiskCache::DefaultFolder(std::getenv("XDG_CACHE_HOME"),
                                                   std::getenv("HOME")),
        QByteArrayLiteral("Vireo/" VIREO_VERSION " (car video recorder viewer)"));

    vireo::Form1 window(tiles.Layer(), tiles.Handler());
    // A local source opens off the window's thread; the map shows its ground
    // until its tiles can be served.
    QObject::connect(
        &tiles, &vireo::tiles::MapTiles::LayerChanged, window.WebBrowser1,
        [&window](const vireo::MapTileLayer& layer) { window.WebBrowser1->SetTileLayer(layer); });
    window.Form_Load();
    // For scripts/measure-playback: how often the window is composed.
    vireo::CompositionCount compositions(&window);
    window.show();
    return QApplication::exec();
}
