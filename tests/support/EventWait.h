#pragma once
// Waiting in tests for what the player reports through the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace vireo::test {

// Lets events run until `done` holds or `ms` have passed; returns `done()`.
inline bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Lets events run for `ms`.
inline void RunFor(int ms) {
    RunUntil([] { return false; }, ms);
}

} // namespace vireo::test
