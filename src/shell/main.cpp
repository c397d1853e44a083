// The viewer's entry point: one application, one window.
#include "shell/Form1.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The video and the map widgets share OpenGL contexts; this must be set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vireo"));

    vireo::Form1 window;
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
