#include "BrowserTestFakes.h"

#include "browser/Drives.h"
#include "browser/RecordingListPass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

using test::CallLog;
using test::FakeListHost;
using test::LoggingPlayer;

// A folder's files with the lengths the player reports, listed by the real
// list pass, so the drive rule sees the texts and marks the list computes.
struct Listed {
    CallLog log;
    LoggingPlayer player{log};
    FakeListHost host{log};
    RecordingTable table;
    ListActivity activity;
    RecordingListPass pass{table, activity, player, host};
    int rows = 0;

    explicit Listed(const std::vector<std::pair<std::string, double>>& files) {
        for (const auto& [name, seconds] : files) {
            host.entries.push_back(name);
            player.lengths["/rec/" + name] = seconds;
            host.readOnly["/rec/" + name] = false;
        }
        rows = pass.Build_RecordingList(ListPassMode::FolderChange);
    }
};

struct DriveCase {
    const char* what;
    std::vector<std::pair<std::string, double>> files;
    std::vector<int> ids;
};

TEST(DrivesTest, RowsFollowingOneAnotherFormOneDrive) {
    const DriveCase cases[] = {
        {"consecutive minutes",
         {{"12110930.ASF", 60}, {"12110931.ASF", 60}, {"12110932.ASF", 60}},
         {0, 0, 0}},
        {"three-minute recordings end at the next one's start",
         {{"12110930.ASF", 185.4}, {"12110933.ASF", 180}, {"12110936.ASF", 30}},
         {0, 0, 0}},
        // 09:30 + 90 s ends 09:31 (whole minutes only): 09:32 is one late.
        {"exactly one minute late continues", {{"12110930.ASF", 90}, {"12110932.ASF", 75}}, {0, 0}},
        {"a gap of two minutes starts a new drive",
         {{"12110930.ASF", 60}, {"12110933.ASF", 60}, {"12110934.ASF", 60}},
         {0, 1, 1}},
        // Below a minute END TIME equals START TIME: 09:30 ends 09:30, 09:31
        // ends 09:31, so 09:33 is two minutes late.
        {"shorter than a minute",
         {{"12110930.ASF", 59}, {"12110931.ASF", 30}, {"12110933.ASF", 60}},
         {0, 0, 1}},
        // Listed with TOTAL 00:00 and END TIME = START TIME.
        {"under half a second", {{"12110930.ASF", 0.4}, {"12110931.ASF", 60}}, {0, 0}},
        // 23:59 + 60 s ends 00:00, but the next recording is on another date.
        {"midnight",
         {{"12112358.ASF", 60}, {"12112359.ASF", 60}, {"12120000.ASF", 60}, {"12120001.ASF", 60}},
         {0, 0, 1, 1}},
        {"month change", {{"11302359.ASF", 60}, {"12010000.ASF", 60}}, {0, 1}},
        // Same day of another month, and the times meet: still two dates.
        {"same day, next month", {{"11111200.ASF", 60}, {"12111201.ASF", 60}}, {0, 1}},
        // The probe rejects 09:31 (length 0): it is not listed, and the rows
        // around it, whose times meet, are not joined across it.
        {"a recording the probe rejects ends the drive",
         {{"12110930.ASF", 60}, {"12110931.ASF", 0}, {"12110932.ASF", 60}, {"12110933.ASF", 60}},
         {0, 1, 1}},
        // A file that is not named like a recording is no gap in the drive.
        {"other files between do not split",
         {{"12110930.ASF", 60}, {"notes.ASF", 0}, {"12110931.ASF", 60}},
         {0, 0}},
        // In the list's order: a row earlier than the one before starts anew.
        {"out of order",
         {{"12110935.ASF", 60}, {"12110930.ASF", 60}, {"12110931.ASF", 60}},
         {0, 1, 1}},
        // A hostile name with hour 99 lists odd times; it joins nothing.
        {"hostile hour", {{"12119999.ASF", 60}, {"12110000.ASF", 60}}, {0, 1}},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Listed list(c.files);
        EXPECT_EQ(DriveIds(list.table, list.rows), c.ids);
    }
}

TEST(DrivesTest, StepsWithinADrive) {
    // Rows 0-2 one drive, row 3 alone, rows 4-5 one drive.
    Listed list({{"12110930.ASF", 60},
                 {"12110931.ASF", 60},
                 {"12110932.ASF", 60},
                 {"12111000.ASF", 60},
                 {"12111700.ASF", 120},
                 {"12111702.ASF", 60}});
    const Drives drives = Drives::Of(list.table, list.rows);
    EXPECT_EQ(drives.Ids(), (std::vector<int>{0, 0, 0, 1, 2, 2}));
    EXPECT_EQ(drives.DriveCount(), 3);

    const std::optional<int> none;
    const struct {
        int row;
        std::optional<int> next, first, last;
        bool starts;
    } want[] = {
        {0, 1, 0, 2, true},           {1, 2, 0, 2, false},
        {2, none, 0, 2, false},       {3, none, 3, 3, true},
        {4, 5, 4, 5, true},           {5, none, 4, 5, false},
        {6, none, none, none, false}, {-1, none, none, none, false},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.row);
        EXPECT_EQ(drives.NextInDrive(w.row), w.next);
        EXPECT_EQ(drives.FirstOfDrive(w.row), w.first);
        EXPECT_EQ(drives.LastOfDrive(w.row), w.last);
        EXPECT_EQ(drives.StartsDrive(w.row), w.starts);
    }
    EXPECT_EQ(Drives().NextInDrive(0), none);
}

TEST(DrivesTest, TableBeyondTheListIsNotRead) {
    // A later, shorter pass leaves the old entries above its rows; the row
    // count decides, and counts past the table are clamped.
    Listed list({{"12110930.ASF", 60}, {"12110931.ASF", 60}, {"12110932.ASF", 60}});
    EXPECT_EQ(DriveIds(list.table, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(DriveIds(list.table, -5), std::vector<int>{});
    EXPECT_EQ(DriveIds(list.table, 100000).size(), static_cast<std::size_t>(ListEntryCount));
}

} // namespace
} // namespace vireo
