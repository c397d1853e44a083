// The viewer's entry point: one application, one window.
#include "map/WebEngineSetup.h"
#include "shell/CommandLine.h"
#include "shell/Form1.h"
#include "shell/QuietStart.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

int main(int argc, char** argv) {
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
    vireo::QuietenStartReports();
    // The video and the map widgets share OpenGL contexts; this must be set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vireo"));
    QApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vireo"));

    vireo::Form1 window;
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
