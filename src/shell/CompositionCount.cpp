/*
 * While debug output of the vireo.compose category is on, counts update requests of one window and
 * Paint events of every widget in the application. A one-second timer logs the running total of
 * compositions, and the destructor logs the paint count of each widget, highest first.
 */
#include "shell/CompositionCount.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcCompose, "vireo.compose", QtWarningMsg)

namespace vireo {

CompositionCount::CompositionCount(QWidget* window) : window_(window) {
    // The category is checked only once, here; turning it on later starts no counting for this
    // object.
    on_ = lcCompose().isDebugEnabled();
    if (!on_)
        return;
    qApp->installEventFilter(this);
    clock_.start();
    startTimer(1000);
}

CompositionCount::~CompositionCount() {
    if (!on_)
        return;
    qApp->removeEventFilter(this);
    std::vector<std::pair<long long, QString>> byCount;
    for (auto at = paints_.cbegin(); at != paints_.cend(); ++at)
        byCount.emplace_back(at.value(), at.key());
    // Sorting the (count, name) pairs through reverse iterators puts the highest count first, with
    // ties in descending name order.
    std::sort(byCount.rbegin(), byCount.rend());
    for (const auto& [count, name] : byCount)
        qCDebug(lcCompose, "paints %lld %s", count, qPrintable(name));
}

bool CompositionCount::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && watched == window_) {
        ++compositions_;
    } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QString name = watched->objectName().isEmpty()
                                 ? QString::fromLatin1(watched->metaObject()->className())
                                 : watched->objectName();
        ++paints_[name];
    }
    // Returning false lets every event reach its target as before.
    return false;
}

void CompositionCount::timerEvent(QTimerEvent*) {
    qCDebug(lcCompose, "compositions %lld at %.3f s", compositions_,
            static_cast<double>(clock_.elapsed()) / 1000.0);
}

} // namespace vireo
