#pragma once
// What the window redraws while it runs, for scripts/measure-playback:
// with the logging category "vireo.compose" on
// (QT_LOGGING_RULES="vireo.compose.debug=true"), once a second the number of
// times the whole window was composed so far (each update request of the
// top-level window paints what is dirty and composes the window once), and
// at the end how often each widget was painted. Off, it costs nothing.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

namespace vireo {

class CompositionCount : public QObject {
public:
    // Counts for `window` when the category is on; else does nothing.
    explicit CompositionCount(QWidget* window);
    ~CompositionCount() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* window_;
    bool on_ = false;
    long long compositions_ = 0;
    QHash<QString, long long> paints_;
    QElapsedTimer clock_;
};

} // namespace vireo
