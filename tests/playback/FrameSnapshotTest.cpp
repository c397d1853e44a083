// Where a kept frame goes, under which name, and what it says about itself.
#include "playback/FrameSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace vireo {
namespace {

// Each case gives an environment value, a home folder and the text of a user-dirs file. An
// absolute environment value wins over everything else. Otherwise an XDG_PICTURES_DIR line is
// used, with $HOME expanded. A relative value, or one naming home itself, falls back to home's
// Pictures folder. With neither an environment value nor a home, the folder is empty.
TEST(FrameSnapshot, FolderFollowsTheUsersPicturesFolder) {
    struct Case {
        const char* env;
        const char* home;
        const char* userDirs;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/pics", "/home/u", "", "/data/pics/Vireo"},
        {nullptr, "/home/u", "", "/home/u/Pictures/Vireo"},
        {nullptr, "/home/u", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder/Vireo"},
        {nullptr, "/home/u", "# x\nXDG_PICTURES_DIR=\"/srv/p\"\n", "/srv/p/Vireo"},
        // The desktop's way of saying "no pictures folder": home itself.
        {nullptr, "/home/u", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u/Pictures/Vireo"},
        {nullptr, "/home/u", "XDG_PICTURES_DIR=\"relative\"\n", "/home/u/Pictures/Vireo"},
        {"relative", "/home/u", "", "/home/u/Pictures/Vireo"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapshotFolder(c.env, c.home, c.userDirs), c.expected) << c.userDirs;
}

TEST(FrameSnapshot, NamesSayRecordingAndPositionAndAreNumberedWhenTaken) {
    // 65.7 s drops its fraction and becomes 1 min 5 s. 3725 s is 1 h 2 min 5 s, and only in that
    // case does an hour field appear.
    EXPECT_EQ(SnapshotBaseName("12110930", 65.7), "12110930-01m05s");
    EXPECT_EQ(SnapshotBaseName("12110930", 0), "12110930-00m00s");
    EXPECT_EQ(SnapshotBaseName("12110930", 3725), "12110930-1h02m05s");
    // Slashes in the recording name become underscores, and a negative position counts as zero.
    EXPECT_EQ(SnapshotBaseName("../x/y", -4), ".._x_y-00m00s");
    std::set<std::string> taken = {"/p/a.png", "/p/a-2.png"};
    const auto exists = [&](const std::string& path) { return taken.count(path) > 0; };
    // With a.png and a-2.png taken, numbering starts at 2, so the next free name is a-3.png. A
    // base that is not taken keeps its plain name.
    EXPECT_EQ(FreeSnapshotPath("/p", "a", exists), "/p/a-3.png");
    EXPECT_EQ(FreeSnapshotPath("/p", "b", exists), "/p/b.png");
    // When every candidate name exists, the result is an empty string.
    EXPECT_EQ(FreeSnapshotPath("/p", "a", [](const std::string&) { return true; }), "");
}

TEST(FrameSnapshot, TextsComeFromTheSecondsRecordAndOnlyAsPlainText) {
    auto track = std::make_unique<TrackStore>();
    track->ResetForLoad();
    // Records 0 to 2 exist. Record 2 is filled with ordinary values, and record 1 holds the
    // control bytes.
    track->GpsCount = 3;
    track->GpsDate[2] = "111226";
    track->GpsTime[2] = "093005";
    track->GpsLat[2] = "25.035390";
    track->GpsLon[2] = "121.509463";
    track->GpsSpeed[2] = "52";
    track->GpsCourse[2] = "45";
    // A hostile side log: controls and a bidi override in the values.
    track->GpsTime[1] = "09\n3001";
    track->GpsLat[1] = "25.0\x1b[2J\xe2\x80\xae";
    track->GpsLon[1] = "121.5";

    // Position 2.4 selects record 2 and is shown as 00:02. The date 111226 with the time 093005
    // reads as day 11, month 12, year 26, which gives 2026-12-11 09:30:05 UTC.
    const auto full = SnapshotTexts(*track, "12110930.ASF", 2.4);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Title", "12110930.ASF"},
        {"Position", "00:02"},
        {"Creation Time", "2026-12-11 09:30:05 UTC"},
        {"Latitude", "25.035390"},
        {"Longitude", "121.509463"},
        {"Speed", "52 km/h"},
        {"Heading", "45"}};
    EXPECT_EQ(full, expected);

    const auto hostile = SnapshotTexts(*track, "12110930.ASF", 1);
    for (const auto& [key, value] : hostile) {
        // Record 1 has no date and a time containing a line break, so no creation time is produced
        // for it.
        EXPECT_NE(key, "Creation Time");
        for (char c : value)
            EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << key;
    }
    // Past the log's records: the recording and the position only.
    EXPECT_EQ(SnapshotTexts(*track, "12110930.ASF", 90).size(), 2u);
}

} // namespace
} // namespace vireo
