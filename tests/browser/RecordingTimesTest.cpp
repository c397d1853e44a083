/*
 * Checks how a recorder file name is recognised and what is derived from it and from a clip's
 * duration. A name counts only in the exact form of eight digits, a dot and upper-case ASF, and
 * its digits give the date and start texts. The seconds figure rounds a floating duration. The end
 * time adds whole minutes to the start texts with a single carry, and the total text writes
 * minutes and seconds. Each table runs in a loop, so one failing case does not hide the others.
 */
#include "browser/RecordingTimes.h"
#include "browser/RecordingName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace vireo {
namespace {

TEST(RecordingNameTest, OnlyTheRecordersOwnFormIsARecording) {
    struct Case {
        const char* name;
        bool listed;
    };
    // Case, spacing, length and the separator all matter; the last case differs from a valid name
    // only in its final byte.
    const Case cases[] = {
        {"12110930.ASF", true},
        {"00000000.ASF", true},
        {"99999999.ASF", true},
        {"12110930.asf", false},
        {"12110930.Asf", false},
        {"1211093A.ASF", false},
        {"121109301.ASF", false},
        {"1211093.ASF", false},
        {"12110930ASF", false},
        {"12110930_ASF", false},
        {"12110930.ASF ", false},
        {" 2110930.ASF", false},
        {"", false},
        {"12110930.AS\xC6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRecordingName(c.name), c.listed);
        // Both entry points must agree, so a name one accepts is never refused by the other.
        EXPECT_EQ(ReadRecordingName(c.name).has_value(), c.listed);
    }
}

// The first four digits give the date as two pairs, the next four the start time; the hour and
// minute texts keep their leading zero.
TEST(RecordingNameTest, DateAndStartTimeComeFromTheName) {
    const auto texts = ReadRecordingName("12110930.ASF");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->Date, "12/11");
    EXPECT_EQ(texts->StartTime, "09:30");
    EXPECT_EQ(texts->HourText, "09");
    EXPECT_EQ(texts->MinuteText, "30");
}

TEST(RecordingTimesTest, SecondsAreTheDurationRoundedHalvesToEven) {
    struct Case {
        double duration;
        std::optional<std::int16_t> seconds;
    };
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A positive duration below half a
    // second gives a value of 0, while 0, negative and NaN give none; 32767.5 would round to
    // 32768, past the int16 range, and gives 0.
    const Case cases[] = {
        {185.4, 185},   {185.5, 186},
        {2.5, 2},       {3.5, 4},
        {0.4, 0},       {0.5, 0},
        {59.0, 59},     {0.0, {}},
        {-3.0, {}},     {32767.4, 32767},
        {32767.5, {0}}, {40000.0, {0}},
        {1e300, {0}},   {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(SecondsFromDuration(c.duration), c.seconds);
    }
}

TEST(RecordingTimesTest, EndTimeAddsTheWholeMinutesWithOneCarry) {
    struct Case {
        int seconds;
        const char* hour;
        const char* minute;
        const char* end;
    };
    // Only whole minutes count. For example, 6000 s is 100 minutes, and 30 + 100 = 130 loses one
    // 60 to become minute 70, while hour 09 becomes 10.
    const Case cases[] = {
        {185, "09", "30", "09:33"},
        {180, "23", "58", "00:01"}, // the carry takes 23 to 24, which wraps to 0
        {59, "09", "30", "09:30"},  // the seconds remainder is dropped
        {0, "09", "30", "09:30"},   // below one second the texts come back as they are
        {0, "x", "yz", "x:yz"},
        {-5, "09", "30", "09:30"},
        {1800, "09", "30", "10:00"},
        {6000, "09", "30", "10:70"}, // one carry only, as the recorder's clips never need more
        {3600, "23", "30", "00:30"},
        {7200, "23", "30", "00:90"},
        {120, "9x", "3", "00:02"}, // start texts that are not two digits count as 0
        {120, "", "", "00:02"},
        {60, "99", "59", "76:00"}, // 100 wraps once to 76
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " " + c.hour + ":" + c.minute);
        EXPECT_EQ(Get_EndTime(static_cast<std::int16_t>(c.seconds), c.hour, c.minute), c.end);
    }
}

TEST(RecordingTimesTest, TotalIsMinutesAndSecondsWithLeadingZeros) {
    struct Case {
        int seconds;
        const char* total;
    };
    // Minutes are not limited to two digits: 32767 s is 546 minutes (32760 s) and 7 s.
    const Case cases[] = {{0, "00:00"},     {59, "00:59"},    {185, "03:05"},   {600, "10:00"},
                          {6000, "100:00"}, {7425, "123:45"}, {32767, "546:07"}};
    for (const Case& c : cases)
        EXPECT_EQ(TotalText(static_cast<std::int16_t>(c.seconds)), c.total) << c.seconds;
}

} // namespace
} // namespace vireo
