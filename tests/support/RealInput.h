#pragma once
// Real pointer moves, clicks and keys for window tests under an X server,
// through xdotool: they reach the window as a user's would.

#include <QCursor>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vireo::test {

inline bool Xdo(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The pointer to `at` in `widget`. "--sync" waits for the pointer to move,
// which it never does when it is there already (the X server keeps it where
// the last test left it).
inline void MoveTo(QWidget* widget, QPoint at) {
    const QPoint g = widget->mapToGlobal(at);
    if (QCursor::pos() != g)
        Xdo({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())});
}

inline void ClickAt(QWidget* widget, QPoint at) {
    MoveTo(widget, at);
    Xdo({"click", "1"});
}

inline void Key(const char* name) {
    Xdo({"key", QString::fromLatin1(name)});
}

} // namespace vireo::test
