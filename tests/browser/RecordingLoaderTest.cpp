/*
 * Runs RecordingLoader against a logging player and a fake host. Rows are stored straight into a
 * RecordingTable, and side logs are written as RMC text into a temporary folder. LoadSelected is
 * checked for the exact order of its host and player calls, the track values it sets and the map
 * page it writes. It must also give the list back on every path, including a thrown error. The
 * ListActivity shared with the tests decides whether the list is enabled again; the RecordingFiles
 * path, read-only and side-log helpers are tested last.
 */
#include "BrowserTestFakes.h"

#include "browser/RecordingFiles.h"
#include "browser/RecordingLoader.h"
#include "track/SideLogWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace vireo {
namespace {

using test::CallLog;
using test::FakeLoaderHost;
using test::IndexOf;
using test::LoggingPlayer;
using test::Only;
using test::TempFolder;

// An RMC sentence line with the given position (ddmm.mmmm / dddmm.mmmm) and
// speed in knots.
std::string Rmc(const char* time, const char* lat, const char* lon, const char* knots) {
    // Only the fields a test varies are set; the course is always 90.0.
    RmcFields fix;
    fix.Clock = time;
    fix.Latitude = lat;
    fix.Longitude = lon;
    fix.Knots = knots;
    fix.Course = "90.0";
    return SideLogWriter().Rmc(fix).Text();
}

struct LoaderTest : ::testing::Test {
    CallLog log;
    TempFolder folder;
    LoggingPlayer player{log};
    FakeLoaderHost host{log};
    std::unique_ptr<TrackStore> track = std::make_unique<TrackStore>();
    // Plays the window's other handlers while the reader lets events run.
    std::function<void()> onReaderPump;
    // The reader calls this while it lets events run; forwarding to onReaderPump lets a test act
    // in the middle of a load.
    LogReader reader{[this] {
        if (onReaderPump)
            onReaderPump();
    }};
    RecordingTable table;
    ListActivity activity;
    // The loader holds the members above it, and members are built in declaration order, so it
    // must stay declared after all of them.
    RecordingLoader loader{*track, reader, table, activity, player, host};

    // Paths of loaded recordings and side logs are taken from the host's folder, so they land in
    // the temporary one.
    LoaderTest() { host.folder = folder.Path(); }

    // A listed row for `file` lasting `seconds`.
    void List(const std::string& file, std::int16_t seconds, const std::string& total) {
        RecordingRow row;
        row.Type = " ";
        row.Seconds = seconds;
        row.Total = total;
        row.File = file;
        // rowCount grows with each call, so rows are stored in order from 0.
        table.Store(host.rowCount++, row);
    }
};

TEST_F(LoaderTest, ARowLoadsInTheStepsOrder) {
    List("12110930.ASF", 90, "01:30");
    List("12110932.ASF", 4, "00:04");
    // The last two fixes share a position, so the route keeps two distinct points.
    folder.Write("12110932.txt", Rmc("093200", "2502.1234", "12130.5678", "10.5") +
                                     Rmc("093201", "2502.2234", "12130.6678", "20.0") +
                                     Rmc("093202", "2502.2234", "12130.6678", "54.0"));
    host.selectedRow = 1;
    // The player starts at 17 s; the track's current second must still end at 0.
    player.position = 17;

    ASSERT_TRUE(loader.LoadSelected('.'));
    const std::string video = folder.Path() + "/12110932.ASF";
    // The list is disabled first and enabled last; "Slider 4" comes from the row's 4 s, and the
    // axis shows the top speed of 100 and its thirds.
    const CallLog want = {
        "ListEnabled 0",  "HideSelection 1",      "ClearGsReadout",    "ClearChart",
        "Slider 4",       "ClearChart",           "Draw_ChartGrid",    "Print_googleMap",
        "Refresh2",       "Show_GpsReadout 0 ''", "Set_SpeedAxis",     "Draw_SpeedTrace",
        "Axis 100/66/33", "ResetPlaybackCursor",  "Setting 35=0",      "Setting 13=1",
        "Setting 14=0",   "Setting 17=1",         "FileName " + video, "HideSelection 0",
        "ListEnabled 1",
    };
    EXPECT_EQ(log, want);

    EXPECT_EQ(track->RecIndex, 1);
    EXPECT_EQ(track->RecSeconds, 4);
    EXPECT_EQ(track->RecTotalText, "00:04");
    EXPECT_EQ(track->RecBase, "12110932");
    EXPECT_EQ(track->RecVideoExt, ".asf");
    EXPECT_EQ(track->SliderSeconds, 4);
    EXPECT_EQ(track->SliderSecWidth, 2400);
    EXPECT_EQ(track->GpsCount, 3);
    // 54 knots × 1.852 = 100.008 km/h, kept as 100.
    EXPECT_EQ(track->MaxSpeed, 100); // 54 knots
    EXPECT_EQ(track->CurSec, 0);
    EXPECT_TRUE(track->MapHasTrack);
    EXPECT_FALSE(host.playEnded);
    EXPECT_FALSE(host.mapReady);
    // The route has its two distinct points; the marker is at the last one.
    ASSERT_EQ(host.pages.size(), 1u);
    const auto& route = host.pages[0].route;
    ASSERT_EQ(route.size(), 2u);
    // 2502.1234 is 25 degrees and 2.1234 minutes: 25 + 2.1234 / 60 = 25.03539.
    EXPECT_DOUBLE_EQ(route[0].lat, 25.03539);
    EXPECT_DOUBLE_EQ(route[0].lon, 121.0 + 30.5678 / 60.0);
    EXPECT_DOUBLE_EQ(route[1].lat, 25.0 + 2.2234 / 60.0);
    EXPECT_DOUBLE_EQ(route[1].lon, 121.0 + 30.6678 / 60.0);
    EXPECT_EQ(host.pages[0].marker, route[1]);
    EXPECT_EQ(player.FileName(), video);
    EXPECT_FALSE(player.playing);
    EXPECT_TRUE(activity.Idle());
}

TEST_F(LoaderTest, AnEmptyListOrNoSelectedRowChangesNothing) {
    EXPECT_FALSE(loader.LoadSelected('.'));
    List("12110930.ASF", 90, "01:30");
    track->RecSeconds = 77;
    // Before the first row, past the last and far past it: each is refused, nothing is logged and
    // the track keeps 77.
    for (int selected : {-1, 1, 5000}) {
        host.selectedRow = selected;
        EXPECT_FALSE(loader.LoadSelected('.'));
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(track->RecSeconds, 77);
}

TEST_F(LoaderTest, WithoutSideLogTheVideoStillOpensAndTheMapStays) {
    List("12110935.ASF", 60, "01:00");
    host.selectedRow = 0;
    // Set to check that a load without a side log resets it to 0.
    track->LastReadoutSec = 12;
    ASSERT_TRUE(loader.LoadSelected('.'));
    EXPECT_EQ(track->GpsCount, 0);
    EXPECT_EQ(track->MaxSpeed, 0);
    EXPECT_TRUE(host.pages.empty());
    EXPECT_EQ(IndexOf(log, "Refresh2"), -1);
    EXPECT_EQ(IndexOf(log, "Draw_SpeedTrace"), -1);
    EXPECT_EQ(host.gpsReadout, "");
    EXPECT_EQ(host.gsReadout, "");
    // With no speeds, each axis label reads "0".
    EXPECT_EQ(host.axis.Top, "0");
    EXPECT_EQ(host.axis.Upper, "0");
    EXPECT_EQ(host.axis.Lower, "0");
    EXPECT_EQ(track->LastReadoutSec, 0);
    EXPECT_EQ(player.FileName(), folder.Path() + "/12110935.ASF");
    EXPECT_TRUE(host.listEnabled);
}

TEST_F(LoaderTest, ImplausibleSpeedsBecomeZeroAndNoRouteKeepsTheMarkerAtSlotZero) {
    List("12110930.ASF", 5, "00:05");
    std::string text;
    // The implausible fix is stored as 0, so the top speed is 30 knots: 30 × 1.852 = 55.56, kept
    // as 55.
    for (const char* knots : {"10.0", "20.0", "30.0", "275.4", "5.0"}) // 275.4 kn = 510 km/h
        text += Rmc("093000", "0.0000", "12130.5678", knots);
    folder.Write("12110930.txt", text);
    host.selectedRow = 0;
    ASSERT_TRUE(loader.LoadSelected('.'));
    EXPECT_EQ(track->GpsSpeed[3], "0");
    EXPECT_EQ(track->MaxSpeed, 55);
    EXPECT_EQ(host.axis.Top, "55");
    // Every latitude reads "0.000000": no route, the page is still written.
    EXPECT_FALSE(track->MapHasTrack);
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_TRUE(host.pages[0].route.empty());
    EXPECT_EQ(host.pages[0].marker.lat, 0.0);
    // The marker's latitude must be +0.0, not -0.0.
    EXPECT_FALSE(std::signbit(host.pages[0].marker.lat));
}

TEST_F(LoaderTest, APlayingVideoIsStoppedButAPausedOneIsNot) {
    List("12110935.ASF", 60, "01:00");
    host.selectedRow = 0;
    host.playState = 2;
    ASSERT_TRUE(loader.LoadSelected('.'));
    EXPECT_EQ(IndexOf(log, "Stop"), -1);
    log.clear();
    host.playState = 1;
    ASSERT_TRUE(loader.LoadSelected('.'));
    EXPECT_EQ(IndexOf(log, "Stop"), 4); // after the read-outs and the chart were cleared
    EXPECT_EQ(host.playState, 1);       // the play state is the controls' business
}

TEST_F(LoaderTest, AnUpperCaseSideLogIsFoundAndAFolderPickedDuringTheLoadChangesNoPath) {
    List("12110930.ASF", 3, "00:03");
    // Only an upper-case .TXT side log exists, and it is still read.
    folder.Write("12110930.TXT", Rmc("093000", "2502.1234", "12130.5678", "10.5"));
    host.selectedRow = 0;
    const std::string first = folder.Path();
    // The folder changes while the log is read, yet the video path still uses the folder the load
    // began in.
    onReaderPump = [&] { host.folder = "/elsewhere"; };
    ASSERT_TRUE(loader.LoadSelected('.'));
    EXPECT_EQ(track->GpsCount, 1);
    EXPECT_EQ(player.FileName(), first + "/12110930.ASF");
}

TEST_F(LoaderTest, TheListComesBackOnlyWhenNoPassIsStillRunning) {
    List("12110935.ASF", 60, "01:00");
    host.selectedRow = 0;
    // With a pass still running, the load must leave the list disabled, though the selection is
    // shown again.
    activity.BeginPass(); // a pass started from inside the load, not ended yet
    ASSERT_TRUE(loader.LoadSelected('.'));
    EXPECT_FALSE(host.listEnabled);
    EXPECT_FALSE(host.hideSelection);
    activity.EndPass();
}

TEST_F(LoaderTest, AFailureHalfWayStillGivesTheListBack) {
    List("12110935.ASF", 60, "01:00");
    host.selectedRow = 0;
    player.throwOn = folder.Path() + "/12110935.ASF";
    // The error still reaches the caller, but the list and the selection are given back and the
    // activity is idle.
    EXPECT_THROW(loader.LoadSelected('.'), std::runtime_error);
    EXPECT_TRUE(host.listEnabled);
    EXPECT_FALSE(host.hideSelection);
    EXPECT_TRUE(activity.Idle());
    // And the next click loads again.
    player.throwOn.clear();
    EXPECT_TRUE(loader.LoadSelected('.'));
}

TEST(RecordingFilesTest, PathsReadOnlyMarkAndSideLog) {
    // The parts are always joined with "/", so the root gives two slashes.
    EXPECT_EQ(JoinRecordingPath("/", "12110930.ASF"), "//12110930.ASF");
    EXPECT_EQ(JoinRecordingPath("/media/card", "12110930.ASF"), "/media/card/12110930.ASF");

    TempFolder folder;
    const std::string writable = folder.Write("12110930.ASF", "x");
    const std::string readOnly = folder.Write("12110932.ASF", "x");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(IsReadOnlyFile(writable), false);
    EXPECT_EQ(IsReadOnlyFile(readOnly), true);
    // A missing file gives no answer at all, rather than "writable".
    EXPECT_EQ(IsReadOnlyFile(folder.Path() + "/gone.ASF"), std::nullopt);

    EXPECT_EQ(FindSideLog(folder.Path(), "12110930"), "");
    std::filesystem::create_directory(folder.Path() + "/12110930.txt"); // a folder is no log
    EXPECT_EQ(FindSideLog(folder.Path(), "12110930"), "");
    // When several spellings exist, lower-case .txt wins over .TXT, and .TXT over .Txt.
    folder.Write("12110930.Txt", "");
    folder.Write("12110930.TXT", "");
    EXPECT_EQ(FindSideLog(folder.Path(), "12110930"), folder.Path() + "/12110930.TXT");
    folder.Write("12110932.txt", "");
    folder.Write("12110932.TXT", "");
    EXPECT_EQ(FindSideLog(folder.Path(), "12110932"), folder.Path() + "/12110932.txt");
}

} // namespace
} // namespace vireo
