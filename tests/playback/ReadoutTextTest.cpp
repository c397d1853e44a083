// The read-out's texts: the time text of the position bar, the coordinate
// labels with their hemisphere, separator and placeholder, and the hidden
// G-sensor values.
#include "playback/ReadoutText.h"

#include "TestDrive.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Minutes are not capped at two digits, so 6000 s reads 100 minutes, and 32767, the largest
// std::int16_t, reads 546:07 because 32767 = 546 × 60 + 7; a negative second shows as zero.
TEST(Format_PlayTime, MinutesAndSecondsWithLeadingZeroThenTheTotal) {
    const std::pair<int, const char*> cases[] = {
        {75, "01:15/03:00"},    {0, "00:00/03:00"},      {9, "00:09/03:00"},
        {599, "09:59/03:00"},   {600, "10:00/03:00"},    {6000, "100:00/03:00"},
        {6005, "100:05/03:00"}, {32767, "546:07/03:00"}, {-3, "00:00/03:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Format_PlayTime(seconds, "03:00"), text) << seconds;
    // An empty total still gets its slash, with nothing put after it.
    EXPECT_EQ(Format_PlayTime(75, ""), "01:15/");
}

TEST(GpsReadout, HemisphereSeparatorAndRawTextOrThePlaceholder) {
    auto store = test::MakeDrive(3, 3);
    store->GpsLatRaw[0] = "2503.5390";
    store->GpsLonRaw[0] = "12130.2000";
    store->GpsSpeed[0] = "57";
    store->GpsCourse[0] = "87";
    // Slot 1 keeps the raw text the drive was made with; only its hemispheres change, so the
    // letters must come from GpsNS and GpsEW, while slot 2's empty raw text on both axes must give
    // the placeholder.
    store->GpsNS[1] = "S";
    store->GpsEW[1] = "W";
    store->GpsLatRaw[2] = "";
    store->GpsLonRaw[2] = "";

    struct Case {
        int slot;
        const char* separator;
        const char* latitude;
        const char* longitude;
    };
    const Case cases[] = {
        {0, "", "N2503.5390", "E12130.2000"}, {0, ":", "N:2503.5390", "E:12130.2000"},
        {1, "", "S2503.5391", "W12130.2001"}, {2, "", "N0000.0000", "E0000.0000"},
        {2, ":", "N0000.0000", "E0000.0000"}, // no separator in the placeholder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const GpsReadoutTexts texts = MakeGpsReadout(*store, c.slot, c.separator);
        EXPECT_EQ(texts.Latitude, c.latitude);
        EXPECT_EQ(texts.Longitude, c.longitude);
    }
    const GpsReadoutTexts first = MakeGpsReadout(*store, 0, "");
    EXPECT_EQ(first.Speed, "57 Km/H");
    EXPECT_EQ(first.Heading, "87 Deg");
}

// Each value is the hex byte read as a signed byte times 0.0156: 0x10 is 16 and 16 × 0.0156 =
// 0.2496, 0xFF is −1, and 0x40 is 64, giving 0.9984 with the given decimal mark; zero and empty
// text both print a bare 0.
TEST(GSensorReadout, HexByteTimesTheStepInTheGeneralFormat) {
    EXPECT_EQ(GSensorReadout("10", '.'), "0.2496");
    EXPECT_EQ(GSensorReadout("FF", '.'), "-0.0156");
    EXPECT_EQ(GSensorReadout("40", ','), "0,9984");
    EXPECT_EQ(GSensorReadout("0", '.'), "0");
    EXPECT_EQ(GSensorReadout("", '.'), "0");
}

TEST(ClockText, ElapsedAndLengthAsThePositionBarsTipWritesThem) {
    EXPECT_EQ(ClockText(83, "02:05"), "01:23 / 02:05");
    EXPECT_EQ(ClockText(0, "00:07"), "00:00 / 00:07");
    EXPECT_EQ(ClockText(6005, "120:00"), "100:05 / 120:00");
    EXPECT_EQ(ClockText(-4, "01:00"), "00:00 / 01:00");
    // Unlike Format_PlayTime, an empty length becomes 00:00, and the slash has a space on each
    // side.
    EXPECT_EQ(ClockText(0, ""), "00:00 / 00:00"); // nothing loaded
}

// The text is trimmed, either decimal mark is accepted and the angle is brought into the range
// from 0 up to but not including 360, so 360 reads 0 and −90 reads 270; text that is not wholly a
// number gives no value.
TEST(CourseDegrees, TheHeadingTextAsDegreesFromNorth) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"87", 87.0},       {"87.5", 87.5},        {"87,5", 87.5},
        {" 180 ", 180.0},   {"360", 0.0},          {"-90", 270.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {"12x", std::nullopt},
    };
    for (const auto& [text, degrees] : cases)
        EXPECT_EQ(CourseDegrees(text), degrees) << "'" << text << "'";
}

} // namespace
} // namespace vireo
