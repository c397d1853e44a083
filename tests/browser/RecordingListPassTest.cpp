#include "BrowserTestFakes.h"

#include "browser/RecordingListPass.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vireo {
namespace {

using test::CallLog;
using test::FakeListHost;
using test::IndexOf;
using test::LoggingPlayer;
using test::Only;

using Row = std::array<std::string, 5>;

struct ListPassTest : ::testing::Test {
    CallLog log;
    LoggingPlayer player{log};
    FakeListHost host{log};
    RecordingTable table;
    ListActivity activity;
    RecordingListPass pass{table, activity, player, host};

    // A file of the folder with its length and read-only mark.
    void File(const std::string& name, double seconds, bool readOnly = false) {
        host.entries.push_back(name);
        player.lengths["/rec/" + name] = seconds;
        host.readOnly["/rec/" + name] = readOnly;
    }
};

TEST_F(ListPassTest, EachRecordingBecomesARowWithItsTexts) {
    File("12110930.ASF", 185.4);
    File("12110935.ASF", 180, true);
    File("12112358.ASF", 180);
    File("12120800.ASF", 59);
    File("12120805.ASF", 0.4);
    File("12120810.ASF", 6000);
    File("12120815.ASF", 0);  // does not open: no row
    File("12120820.asf", 60); // offered by the file list, not the recorder's
    File("1211093A.ASF", 60);
    File("121109301.ASF", 60);
    File("12120825.ASF", 40000); // too long for 16 bits: listed as 0 s
    host.entries.push_back("");

    EXPECT_EQ(pass.Build_RecordingList(ListPassMode::FolderChange), 7);
    const std::vector<Row> want = {
        {" ", "12/11", "09:30", "09:33", "03:05"}, {"R", "12/11", "09:35", "09:38", "03:00"},
        {" ", "12/11", "23:58", "00:01", "03:00"}, {" ", "12/12", "08:00", "08:00", "00:59"},
        {" ", "12/12", "08:05", "08:05", "00:00"}, {" ", "12/12", "08:10", "09:50", "100:00"},
        {" ", "12/12", "08:25", "08:25", "00:00"},
    };
    EXPECT_EQ(host.rows, want);

    // The table holds the same rows in the same order, with length and name.
    const std::int16_t seconds[] = {185, 180, 180, 59, 0, 6000, 0};
    const char* files[] = {"12110930.ASF", "12110935.ASF", "12112358.ASF", "12120800.ASF",
                           "12120805.ASF", "12120810.ASF", "12120825.ASF"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const RecordingRow row = table.Row(i);
        EXPECT_EQ((Row{row.Type, row.Date, row.Start, row.End, row.Total}),
                  want[static_cast<std::size_t>(i)]);
        EXPECT_EQ(row.Seconds, seconds[i]);
        EXPECT_EQ(row.File, files[i]);
    }
    // Only the recorder's names were opened, each once.
    EXPECT_EQ(Only(log, "FileName /rec/1211093A").size(), 0u);
    EXPECT_EQ(Only(log, "FileName /rec/12120820.asf").size(), 0u);
    EXPECT_EQ(Only(log, "FileName /rec/12110930.ASF").size(), 1u);
}

TEST_F(ListPassTest, FolderChangePassClearsHidesYieldsAndShowsAgain) {
    File("12110930.ASF", 90);
    File("notes.ASF", 90);
    File("12110932.ASF", 75);
    pass.Build_RecordingList(ListPassMode::FolderChange);
    const CallLog want = {
        "FileName ",
        "ClearRows",
        "ClearChart",
        "FileEntries",
        "ListEnabled 0",
        "Visible 0",
        "FileName /rec/12110930.ASF",
        "AppendRow  |12/11|09:30|09:31|01:30",
        "Pump",
        "FileName /rec/12110932.ASF",
        "AppendRow  |12/11|09:32|09:33|01:15",
        "Pump",
        "ListEnabled 1",
        "ResetPlaybackCursor",
        "Visible 1",
        "RedrawList",
    };
    EXPECT_EQ(log, want);
}

TEST_F(ListPassTest, StartUpPassMarksWritableFilesOAndLetsNoEventsRun) {
    File("12110930.ASF", 185.4);
    File("12110932.ASF", 75, true);
    pass.Build_RecordingList(ListPassMode::StartUp);
    const CallLog want = {
        "FileEntries",
        "ListEnabled 0",
        "FileName /rec/12110930.ASF",
        "AppendRow O|12/11|09:30|09:33|03:05",
        "FileName /rec/12110932.ASF",
        "AppendRow R|12/11|09:32|09:33|01:15",
        "ListEnabled 1",
    };
    EXPECT_EQ(log, want);
    // The player keeps the last file it measured.
    EXPECT_EQ(player.FileName(), "/rec/12110932.ASF");
}

TEST_F(ListPassTest, AnEmptyFolderStillResetsTheChartAndShowsTheVideoArea) {
    pass.Build_RecordingList(ListPassMode::FolderChange);
    const CallLog want = {"FileName ",           "ClearRows", "ClearChart", "FileEntries",
                          "ResetPlaybackCursor", "Visible 1", "RedrawList"};
    EXPECT_EQ(log, want);
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(ListPassTest, AFailingStepSkipsOnlyThatFile) {
    File("12110930.ASF", 90);
    File("12110931.ASF", 90); // the player throws on it
    File("12110932.ASF", 90);
    File("12110933.ASF", 90);
    host.readOnly.erase("/rec/12110933.ASF"); // attributes unreadable: counts as writable
    player.throwOn = "/rec/12110931.ASF";
    for (ListPassMode mode : {ListPassMode::FolderChange, ListPassMode::StartUp}) {
        host.rows.clear();
        EXPECT_EQ(pass.Build_RecordingList(mode), 3);
        ASSERT_EQ(host.rows.size(), 3u);
        EXPECT_EQ(host.rows[1][2], "09:32");
        EXPECT_EQ(host.rows[2][0], mode == ListPassMode::StartUp ? "O" : " ");
        EXPECT_TRUE(host.listEnabled);
    }
}

TEST_F(ListPassTest, TheTableTakesAtMost3001RowsAndThePassStopsThereSayingHowManyAreLeft) {
    for (int k = 0; k < 3005; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "%08d.ASF", k);
        File(name, 10);
    }
    // Past the full list: two more recordings, a name that is none, and
    // another recording.
    File("notes.ASF", 10);
    File("12110930.ASF", 10);
    EXPECT_EQ(pass.Build_RecordingList(ListPassMode::FolderChange), 3001);
    EXPECT_EQ(host.rows.size(), 3001u);
    EXPECT_EQ(table.ListFile[3000], "00003000.ASF");
    // No file past the last row is opened.
    EXPECT_EQ(Only(log, "FileName /rec/").size(), 3001u);
    EXPECT_TRUE(host.listEnabled);
    EXPECT_EQ(host.unlistedShown, std::vector<int>{5});

    // A folder the list holds whole takes the note away.
    host.entries.resize(3);
    pass.Build_RecordingList(ListPassMode::FolderChange);
    EXPECT_EQ(host.unlistedShown, (std::vector<int>{5, 0}));
}

TEST_F(ListPassTest, AFolderChangeDuringAPassEndsThatPass) {
    File("12110930.ASF", 90);
    File("12110931.ASF", 90);
    File("12110932.ASF", 90);
    bool nested = false;
    host.onPump = [&] {
        if (nested)
            return;
        nested = true;
        // The user picks another folder while the first row is listed.
        host.entries = {"01010101.ASF"};
        player.lengths["/rec/01010101.ASF"] = 30;
        EXPECT_EQ(pass.Build_RecordingList(ListPassMode::FolderChange), 1);
        // The list stays disabled: the interrupted pass has not ended yet.
        EXPECT_FALSE(host.listEnabled);
    };
    EXPECT_EQ(pass.Build_RecordingList(ListPassMode::FolderChange), 1);
    // The new folder's row is the list; the old pass listed nothing more.
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0][2], "01:01");
    EXPECT_EQ(table.ListFile[0], "01010101.ASF");
    EXPECT_EQ(Only(log, "FileName /rec/12110931").size(), 0u);
    EXPECT_TRUE(host.listEnabled);
    EXPECT_TRUE(activity.Idle());
}

TEST_F(ListPassTest, PickingAnEmptyFolderDuringAPassEndsThatPassToo) {
    File("12110930.ASF", 90);
    File("12110931.ASF", 90);
    bool nested = false;
    host.onPump = [&] {
        if (nested)
            return;
        nested = true;
        host.entries.clear();
        EXPECT_EQ(pass.Build_RecordingList(ListPassMode::FolderChange), 0);
    };
    EXPECT_EQ(pass.Build_RecordingList(ListPassMode::FolderChange), 1);
    // The empty folder's list stays empty: nothing of the old folder in it.
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(Only(log, "FileName /rec/12110931").size(), 0u);
    EXPECT_TRUE(host.listEnabled);
    EXPECT_TRUE(activity.Idle());
}

TEST_F(ListPassTest, APassInsideALoadLeavesTheListToTheLoad) {
    File("12110930.ASF", 90);
    ASSERT_TRUE(activity.BeginLoad());
    pass.Build_RecordingList(ListPassMode::FolderChange);
    EXPECT_FALSE(host.listEnabled);
    activity.EndLoad();
}

} // namespace
} // namespace vireo
