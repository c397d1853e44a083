#pragma once
// A wall-clock deadline for the queries on one SQLite connection, and a way
// to stop them from another thread. The engine's progress handler counts its
// own steps, but one step can run a built-in function over a large value for
// many seconds, and a slow disk stalls a step too: a watchdog thread calls
// sqlite3_interrupt on the connection when the query under way has run past
// its deadline, or at once on Stop.
//
// One query at a time per connection (the caller serialises them):
//     if (auto query = watchdog.Begin(deadline)) { ... sqlite3_step ... }

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vireo::tiles {

class QueryWatchdog {
public:
    QueryWatchdog();
    ~QueryWatchdog(); // before the connection closes
    // The connection to watch, once it is open.
    void Attach(sqlite3* db);
    QueryWatchdog(const QueryWatchdog&) = delete;
    QueryWatchdog& operator=(const QueryWatchdog&) = delete;

    // Watches one query while it lives; false when the watchdog has been
    // stopped (no query may start then).
    class Query {
    public:
        Query(QueryWatchdog* watchdog, bool allowed) : watchdog_(watchdog), allowed_(allowed) {}
        ~Query();
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;
        explicit operator bool() const { return allowed_; }

    private:
        QueryWatchdog* watchdog_;
        bool allowed_;
    };
    Query Begin(std::chrono::milliseconds deadline);

    // From any thread: the query under way is interrupted, and no later one
    // may start.
    void Stop();
    bool Stopped() const;

private:
    void End();
    void Watch();

    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false; // a query is under way
    bool stopped_ = false;
    bool leaving_ = false;
    std::chrono::steady_clock::time_point deadline_;
    unsigned long serial_ = 0; // counts queries: a late wake-up hits no later one
    std::thread thread_;
};

} // namespace vireo::tiles
