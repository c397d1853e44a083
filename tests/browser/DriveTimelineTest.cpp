#include "browser/DriveTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace vireo {
namespace {

// 09:30 (60 s), 09:31 (45 s), a recording listed with 0 s, 09:33 (30 s):
// the drive is 135 s long; 09:31 starts at 60, 09:33 at 105.
DriveTimeline ThreeRecordings() {
    return DriveTimeline({{"12110930.ASF", 60, true},
                          {"12110931.ASF", 45, true},
                          {"12110932.ASF", 0, true},
                          {"12110933.ASF", 30, true}});
}

TEST(DriveTimelineTest, DriveSecondsNameARecordingAndASecondInIt) {
    const DriveTimeline drive = ThreeRecordings();
    EXPECT_EQ(drive.Length(), 135);
    struct Case {
        double driveSecond;
        int recording;
        double second;
    };
    const Case cases[] = {
        {0, 0, 0},
        {59.5, 0, 59.5},
        {60, 1, 0}, // a boundary belongs to the recording that begins there
        {104.9, 1, 44.9},
        {105, 3, 0}, // the recording of 0 s is skipped
        {134, 3, 29},
        {135, 3, 30},  // the drive's end: its last recording's end
        {-5, 0, 0},    // before the drive: its start
        {1000, 3, 30}, // past it: its end
        {std::numeric_limits<double>::infinity(), 3, 30},
    };
    for (const Case& c : cases) {
        const auto place = drive.PlaceAt(c.driveSecond);
        ASSERT_TRUE(place) << c.driveSecond;
        EXPECT_EQ(place->Recording, c.recording) << c.driveSecond;
        EXPECT_DOUBLE_EQ(place->Second, c.second) << c.driveSecond;
    }
    EXPECT_FALSE(drive.PlaceAt(std::nan("")));
    EXPECT_FALSE(DriveTimeline().PlaceAt(0));
}

TEST(DriveTimelineTest, ARecordingsSecondsAreDriveSeconds) {
    const DriveTimeline drive = ThreeRecordings();
    struct Case {
        int recording;
        double second;
        std::optional<double> driveSecond;
    };
    const Case cases[] = {
        {0, 0, 0},    {0, 12.5, 12.5}, {1, 0, 60},   {1, 44, 104},         {1, 99, 105},
        {3, 10, 115}, {2, 5, 105},     {3, -1, 105}, {4, 0, std::nullopt}, {-1, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drive.DriveSecondOf(c.recording, c.second), c.driveSecond)
            << c.recording << " " << c.second;
    EXPECT_EQ(drive.StartOf(3), 105);
    EXPECT_EQ(drive.StartOf(4), 135);
    EXPECT_THROW(drive.StartOf(5), std::out_of_range);
    EXPECT_EQ(drive.IndexOfName("12110931"), 1);
    EXPECT_EQ(drive.IndexOfName("12110933.ASF"), 3);
    EXPECT_FALSE(drive.IndexOfName("12110934"));
}

TEST(DriveTimelineTest, ADriveOfOnlyEmptyRecordingsHasOnePlace) {
    const DriveTimeline drive({{"12110930.ASF", 0, true}, {"12110931.ASF", -4, true}});
    EXPECT_EQ(drive.Length(), 0);
    EXPECT_EQ(drive.PlaceAt(7), (DrivePlace{1, 0}));
    EXPECT_EQ(drive.Recording(1).Seconds, 0); // a negative length counts as none
}

TEST(DriveTimelineTest, TheClockIsTheNamesStartPlusTheSecondsIntoIt) {
    const DriveTimeline drive({{"12110930.ASF", 60, true},
                               {"12110931.ASF", 3600, true},
                               {"12312359.ASF", 120, true},
                               {"12119930.ASF", 10, true},
                               {"clip.ASF", 10, true}});
    struct Case {
        double driveSecond;
        const char* time;
        const char* date;
        const char* hover;
    };
    const Case cases[] = {
        {0, "09:30:00", "12/11", "09:30:00 \u00b7 12110930"},
        {59.9, "09:30:59", "12/11", "09:30:59 \u00b7 12110930"},
        {60, "09:31:00", "12/11", "09:31:00 \u00b7 12110931"},
        // An hour into the second recording: the clock goes on past 10:00.
        {60 + 3599, "10:30:59", "12/11", "10:30:59 \u00b7 12110931"},
        // Past midnight the clock goes round; the date stays the name's, as in the list.
        {3660 + 61, "00:00:01", "12/31", "00:00:01 \u00b7 12312359"},
        // Hour 99 is no time of day: the name alone.
        {3780 + 5, "", "", "12119930"},
        {3790 + 5, "", "", "clip.ASF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drive.TimeOfDayAt(c.driveSecond), c.time) << c.driveSecond;
        EXPECT_EQ(drive.DateAt(c.driveSecond), c.date) << c.driveSecond;
        EXPECT_EQ(drive.HoverText(c.driveSecond), c.hover) << c.driveSecond;
    }
    EXPECT_EQ(drive.PlaceText(1), "12110931 \u00b7 2 of 5");
    EXPECT_EQ(drive.PlaceText(5), "");
}

TEST(DriveTimelineTest, TheMomentIsTwentySecondsBeforeAndTenAfterWithinTheDrive) {
    const DriveTimeline drive = ThreeRecordings(); // 135 s
    struct Case {
        double position;
        DriveRange moment;
    };
    const Case cases[] = {
        {65, {45, 75}},    {20, {0, 30}},  {5, {0, 30}}, // near the start: moved on, still 30 s
        {130, {105, 135}},                               // near the end: moved back
        {135, {105, 135}}, {-10, {0, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drive.MomentAround(c.position), c.moment) << c.position;
    const DriveTimeline shortDrive({{"12110930.ASF", 12, true}});
    EXPECT_EQ(shortDrive.MomentAround(6), (DriveRange{0, 12}));
    EXPECT_EQ(drive.Within(90, 40), (DriveRange{40, 90}));
    EXPECT_EQ(drive.Within(-3, 500), (DriveRange{0, 135}));
}

TEST(DriveTimelineTest, EventsAreFoundAcrossRecordings) {
    DriveTimeline drive = ThreeRecordings();
    const std::vector<int> first{12, 40}, second{}, fourth{3, 29, 30, -1};
    drive.SetEvents(3, fourth); // in any order
    drive.SetEvents(0, first);
    drive.SetEvents(1, second);
    EXPECT_EQ(drive.EventSeconds(), (std::vector<int>{12, 40, 108, 134}));
    struct Case {
        int driveSecond;
        std::optional<int> next;
        std::optional<int> previous;
    };
    const Case cases[] = {
        {0, 12, std::nullopt},
        {12, 40, std::nullopt}, // strictly after and before
        {40, 108, 12},          // the second recording has none: on into the fourth
        {59, 108, 40},          // from the first recording's last second (E past its end)
        {105, 108, 40},         // from the fourth's start (Shift+E before it)
        {70, 108, 40},
        {108, 134, 40},
        {134, std::nullopt, 108},
        {500, std::nullopt, 134},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drive.NextEventAfter(c.driveSecond), c.next) << c.driveSecond;
        EXPECT_EQ(drive.PreviousEventBefore(c.driveSecond), c.previous) << c.driveSecond;
    }
    // A recording's events read again replace its old ones only.
    const std::vector<int> again{1};
    drive.SetEvents(0, again);
    EXPECT_EQ(drive.EventSeconds(), (std::vector<int>{1, 108, 134}));
}

TEST(DriveTimelineTest, AFiftyHourDriveAnswersEveryLookup) {
    std::vector<DriveRecording> recordings;
    for (int i = 0; i < 3001; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "12%02d%02d%02d.ASF", 11 + i / 1440, i / 60 % 24, i % 60);
        recordings.push_back({name, 60, true});
    }
    DriveTimeline drive(std::move(recordings));
    const std::vector<int> event{30};
    drive.SetEvents(2999, event);
    EXPECT_EQ(drive.Length(), 3001 * 60);
    EXPECT_EQ(drive.PlaceAt(2999 * 60 + 30.5), (DrivePlace{2999, 30.5}));
    EXPECT_EQ(drive.TimeOfDayAt(1500 * 60 + 7), "01:00:07"); // 1500 min: 12/12 01:00
    EXPECT_EQ(drive.DateAt(1500 * 60 + 7), "12/12");
    EXPECT_EQ(drive.NextEventAfter(0), 2999 * 60 + 30);
    EXPECT_EQ(drive.PlaceText(3000), "12130200 \u00b7 3001 of 3001");
}

TEST(DriveTimelineTest, ADriveIsTheRowsTheListGroups) {
    RecordingTable table;
    table.Store(0, {"O", "12/11", "09:30", "09:31", "01:00", 60, "12110930.ASF"});
    table.Store(1, {"O", "12/11", "09:31", "09:32", "01:00", 61, "12110931.ASF"});
    table.Store(2, {"O", "12/11", "11:00", "11:01", "01:00", 60, "12111100.ASF"});
    const Drives drives = Drives::Of(table, 3);
    const DriveTimeline drive = DriveTimeline::OfRow(table, drives, 1);
    ASSERT_EQ(drive.RecordingCount(), 2);
    EXPECT_EQ(drive.Recording(1).Name, "12110931.ASF");
    EXPECT_EQ(drive.Length(), 121);
    EXPECT_EQ(DriveTimeline::OfRow(table, drives, 2).RecordingCount(), 1);
    EXPECT_TRUE(DriveTimeline::OfRow(table, drives, 3).Empty());
}

} // namespace
} // namespace vireo
