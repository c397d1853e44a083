#include "map/tiles/QueryWatchdog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

namespace vireo::tiles {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A query that never ends by itself.
constexpr const char* kEndless =
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT count(*) FROM c";

class QueryWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        watchdog_ = std::make_unique<QueryWatchdog>();
        watchdog_->Attach(db_);
    }
    void TearDown() override {
        watchdog_.reset();
        sqlite3_close(db_);
    }
    // Runs sql to its end; the result code and how long it took.
    int Run(const char* sql, milliseconds deadline, milliseconds* took = nullptr) {
        const auto start = Clock::now();
        const auto query = watchdog_->Begin(deadline);
        if (!query)
            return SQLITE_MISUSE;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (took)
            *took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        return rc;
    }
    sqlite3* db_ = nullptr;
    std::unique_ptr<QueryWatchdog> watchdog_;
};

TEST_F(QueryWatchdogTest, AQueryPastItsDeadlineIsInterrupted) {
    milliseconds took{};
    EXPECT_EQ(Run(kEndless, milliseconds(300), &took), SQLITE_INTERRUPT);
    EXPECT_GE(took.count(), 250);
    EXPECT_LT(took.count(), 2000);
    // The next query is a fresh one: not hit by the interrupt of the last.
    EXPECT_EQ(Run("SELECT 1", milliseconds(300)), SQLITE_OK);
}

// Quick queries leave nothing behind: a deadline that passes after a query
// has ended hits no later query.
TEST_F(QueryWatchdogTest, DeadlinesOfFinishedQueriesHitNoLaterOne) {
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Run("SELECT 1", milliseconds(1 + i % 3)), SQLITE_OK) << i;
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(Run("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
                  "300000) SELECT count(*) FROM c",
                  milliseconds(10000)),
              SQLITE_OK);
}

TEST_F(QueryWatchdogTest, StopEndsTheQueryUnderWayAndRefusesTheNext) {
    std::thread stopper([this] {
        std::this_thread::sleep_for(milliseconds(200));
        watchdog_->Stop();
    });
    milliseconds took{};
    EXPECT_EQ(Run(kEndless, milliseconds(60000), &took), SQLITE_INTERRUPT);
    stopper.join();
    EXPECT_LT(took.count(), 1500);
    EXPECT_TRUE(watchdog_->Stopped());
    EXPECT_FALSE(watchdog_->Begin(milliseconds(1000)));
}

} // namespace
} // namespace vireo::tiles
