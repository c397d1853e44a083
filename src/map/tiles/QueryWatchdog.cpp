/*
 * A watchdog thread, started by the constructor, sleeps on one condition variable until Begin
 * marks a query as running. It then waits for that query's deadline and interrupts the attached
 * connection if the same query is still under way. Begin and the Query destructor (through End)
 * bracket each query. Stop interrupts at once and refuses every later Begin. The destructor sets
 * leaving_, wakes the thread and joins it.
 */
#include "map/tiles/QueryWatchdog.h"

#include <sqlite3.h>

namespace vireo::tiles {

// thread_ is the last member declared, so every field Watch reads is already initialised when the
// thread starts.
QueryWatchdog::QueryWatchdog() : thread_([this] { Watch(); }) {}

void QueryWatchdog::Attach(sqlite3* db) {
    const std::lock_guard lock(mutex_);
    db_ = db;
}

QueryWatchdog::~QueryWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        leaving_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

QueryWatchdog::Query QueryWatchdog::Begin(std::chrono::milliseconds deadline) {
    {
        const std::lock_guard lock(mutex_);
        // A refused Query holds a null watchdog, so its destructor never calls End.
        if (stopped_)
            return Query(nullptr, false);
        running_ = true;
        ++serial_;
        deadline_ = std::chrono::steady_clock::now() + deadline;
    }
    changed_.notify_all();
    return Query(this, true);
}

QueryWatchdog::Query::~Query() {
    if (watchdog_ != nullptr)
        watchdog_->End();
}

void QueryWatchdog::End() {
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    changed_.notify_all();
}

void QueryWatchdog::Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    // Under the lock: the query cannot end, and the connection not close,
    // while it is told to stop.
    if (running_ && db_ != nullptr)
        sqlite3_interrupt(db_);
}

bool QueryWatchdog::Stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

void QueryWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!leaving_) {
        if (!running_) {
            changed_.wait(lock);
            continue;
        }
        const unsigned long serial = serial_;
        const auto deadline = deadline_;
        // wait_until also returns early on any notify. The interrupt happens only on a real
        // timeout, while the same query (same serial) still runs. Otherwise the loop reads the new
        // state again.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && running_ &&
            serial_ == serial && db_ != nullptr)
            sqlite3_interrupt(db_);
        // Once interrupted, wait for that query to end before the next.
        while (!leaving_ && running_ && serial_ == serial &&
               std::chrono::steady_clock::now() >= deadline)
            changed_.wait(lock);
    }
}

} // namespace vireo::tiles
