/*
 * Tests LogReader, which fills a TrackStore from a side log, and ConvertCoordinate, RecordText and
 * LineSplitter, which it relies on. A census first looks for $GPRMC at a line start; without one,
 * nothing is stored, not even $GS lines. The record pass then fills one slot per record in the
 * order read, keeping each field as text and as a number. Slots up to RecSeconds that no record
 * fills repeat the last record. The store must be reset before each read, or slots from the
 * previous log remain.
 */
#include "track/LogReader.h"
#include "SideLogText.h"
#include "track/LineSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::MovingRmc;
using test::Sentence;
using test::TempLog;
using namespace std::string_literals;

// The worked numbers come from this sentence. Latitude 25 + 2.1234/60 = 25.03539. Longitude 121 +
// 30.5678/60 = 121.5094633, written with six decimals. Speed 10.5 knots × 1.852 = 19.446 km/h,
// stored as 19, and course 90.3 is stored as 90.
const std::string kExample =
    Sentence("GPRMC,093000.000,A,2502.1234,N,12130.5678,E,10.5,90.3,111226,,,A");

class LogReaderTest : public ::testing::Test {
protected:
    // The temporary file lives until the read returns. Resetting first lets one test call Load
    // several times without the previous log's slots showing through.
    SideLogReadResult Load(const std::string& log, std::int16_t recSeconds, char separator = '.') {
        const TempLog file(log);
        store->ResetForLoad();
        return reader.Read(file.Path(), recSeconds, *store, separator);
    }

    std::unique_ptr<TrackStore> store = std::make_unique<TrackStore>();
    LogReader reader;
};

TEST_F(LogReaderTest, WorkedExample) {
    const auto result = Load(kExample + "\r\n", 0);
    EXPECT_TRUE(result.Readable);
    EXPECT_TRUE(result.CensusFoundGps);
    ASSERT_EQ(store->GpsCount, 1);
    EXPECT_EQ(store->GpsTime[0], "093000");
    EXPECT_EQ(store->GpsLatRaw[0], "2502.1234");
    // The time keeps hhmmss and drops the ".000" fraction.
    EXPECT_EQ(store->GpsLat[0], "25.03539");
    EXPECT_EQ(store->GpsLon[0], "121.509463");
    EXPECT_EQ(store->GpsSpeed[0], "19");
    EXPECT_EQ(store->GpsCourse[0], "90");
    EXPECT_EQ(store->GpsDate[0], "111226");
    // The same values as numbers, beside the texts.
    EXPECT_DOUBLE_EQ(store->Position[0].lat, 25.03539);
    EXPECT_DOUBLE_EQ(store->Position[0].lon, 121.0 + 30.5678 / 60.0);
    EXPECT_EQ(store->SpeedKmh[0], 19.0);
    EXPECT_EQ(store->Course[0], 90.0);
}

TEST_F(LogReaderTest, CommaDecimalSeparatorStillWritesPoint) {
    Load(kExample + "\r\n", 0, ',');
    EXPECT_EQ(store->GpsLat[0], "25.03539");
    EXPECT_EQ(store->GpsLon[0], "121.509463");
}

// Raw text is DDMM.MMMM: the two characters before "." and everything after them are minutes, the
// rest is degrees. For example, "01131.000" gives 11 + 31/60 = 11.5166666, written "-11.516666":
// cut, not rounded. "125E-700.0000" has degrees text "125E-7", which is 1.25e-5, and zero minutes.
TEST_F(LogReaderTest, CoordinateConversion) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* raw;
        bool negative;
        const char* expected;
        double number; // uncut, with the hemisphere's sign
    } cases[] = {
        {"2500.0000", false, "0.000000", 0.0},  // whole degrees: no decimals to cut
        {"2500.0000", true, "-0.000000", -0.0}, // the "-" goes in front anyway
        {"", true, "0.000000", 0.0},            // no "." at all
        {".5", false, "0.000000", 0.0},         // "." in the first or second character
        {"1.5", true, "0.000000", 0.0},
        {"02.1234", false, "0.03539", 0.03539}, // empty degrees text
        {"4807.038", true, "-48.1173", -48.1173},
        {"01131.000", true, "-11.516666", -(11.0 + 31.0 / 60.0)},
        {"0000.0009", false, "1.5E-05", 0.0009 / 60.0}, // the general format's exponent form
        {"125E-700.0000", true, "-1.25E-05", -1.25e-5}, // the degrees text's own exponent
        {"-1234.5678", false, "-11.42387", -11.42387},  // a minus in the raw text
        {"-1234.5678", true, "--11.42387", kNaN},       // and the hemisphere's: no number
    };
    // out is shared across the cases; each call replaces its text.
    std::string out;
    for (const auto& c : cases) {
        const double number = ConvertCoordinate(c.raw, c.negative, '.', out);
        EXPECT_EQ(out, c.expected) << c.raw;
        // NaN never compares equal, so it gets its own check.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(number)) << c.raw;
        } else {
            EXPECT_DOUBLE_EQ(number, c.number) << c.raw;
            // -0.0 equals 0.0, so the sign is checked separately for the hemisphere's minus.
            EXPECT_EQ(std::signbit(number), std::signbit(c.number)) << c.raw;
        }
    }
    // A separator the general format would write as a digit, a sign or the
    // exponent's letter leaves no decimals to find.
    for (const char separator : {'7', '-', 'E'}) {
        EXPECT_EQ(ConvertCoordinate("4807.038", true, separator, out), 0.0) << separator;
        EXPECT_EQ(out, "-0.000000") << separator;
    }
    // A space as separator still gives the full value, and the text uses ".".
    EXPECT_DOUBLE_EQ(ConvertCoordinate("4807.038", false, ' ', out), 48.1173);
    EXPECT_EQ(out, "48.1173");
}

TEST_F(LogReaderTest, ChecksumMustBeUpperCaseHexWithLeadingZero) {
    // This sentence's checksum is 0C.
    const std::string body = "GPRMC,093000.000,A,2502.1234,N,12130.5678,E,10.5,90.3,111226,,";
    ASSERT_EQ(Sentence(body), "$" + body + "*0C");
    // Only the first copy is stored: the others have "*C" without its leading zero, lower-case
    // "0c", a wrong "0D", and no checksum at all.
    Load("$" + body + "*0C\r\n" + "$" + body + "*C\r\n" + "$" + body + "*0c\r\n" + "$" + body +
             "*0D\r\n" + "$" + body + "\r\n",
         0);
    EXPECT_EQ(store->GpsCount, 1);
}

TEST_F(LogReaderTest, StatusVWithEmptyFieldsIsStoredWithoutPosition) {
    Load(Sentence("GPRMC,093001.000,V,,,,,,,111226,,,N") + "\r\n", 0);
    ASSERT_EQ(store->GpsCount, 1);
    EXPECT_EQ(store->GpsTime[0], "093001");
    EXPECT_EQ(store->GpsLat[0], "0.000000");
    EXPECT_EQ(store->GpsLon[0], "0.000000");
    EXPECT_EQ(store->GpsSpeed[0], "0");
    EXPECT_EQ(store->GpsCourse[0], "0");
}

// With only four fields, the searches for later commas find earlier ones again. The longitude text
// takes the time "093002" and E/W takes the status "A".
TEST_F(LogReaderTest, SentenceEndingAfterLatitudeFindsEarlierCommasAgain) {
    Load(Sentence("GPRMC,093002,A,2502.1234") + "\r\n", 0);
    ASSERT_EQ(store->GpsCount, 1);
    EXPECT_EQ(store->GpsLatRaw[0], "0000.0000");
    EXPECT_EQ(store->GpsNS[0], "N");
    EXPECT_EQ(store->GpsLonRaw[0], "093002");
    EXPECT_EQ(store->GpsEW[0], "A");
    EXPECT_EQ(store->GpsSpeed[0], "0");  // knots "0"
    EXPECT_EQ(store->GpsCourse[0], "0"); // course "0.0"
    // The wrapped-around searches must not lend the export a date either.
    EXPECT_EQ(store->GpsDate[0], "");
}

// RecSeconds 1 gives two slots. The first sentence stops before a ninth comma, so its date stays
// empty instead of borrowing one.
TEST_F(LogReaderTest, DateOnlyFromTheRealNinthComma) {
    Load(Sentence("GPRMC,010203,A,2502.1234,N,12130.5678,E,10.5") + "\r\n" +
             Sentence("GPRMC,010204,A,2502.1234,N,12130.5678,E,10.5,90.3,111226") + "\r\n",
         1);
    ASSERT_EQ(store->GpsCount, 2);
    EXPECT_EQ(store->GpsDate[0], "");
    EXPECT_EQ(store->GpsDate[1], "111226");
}

TEST_F(LogReaderTest, RecordTextRules) {
    // The record starts at a "$" in the first two characters, the later one when both are. A first
    // "$" further in is dropped together with what precedes it, so "ab$GPRMC,1" loses its "$".
    EXPECT_EQ(RecordText("$GPRMC,1"), "$GPRMC,1");
    EXPECT_EQ(RecordText("x$GPRMC,1"), "$GPRMC,1");
    EXPECT_EQ(RecordText("$$GS,1"), "$GS,1");
    EXPECT_EQ(RecordText("ab$GPRMC,1"), "GPRMC,1");
    EXPECT_EQ(RecordText("ab$$GPRMC,1"), "$GPRMC,1");
    EXPECT_EQ(RecordText("no record"), "");
}

// Here no line starts with $GPRMC, so the census fails and even the shifted sentences, which the
// record pass would take, are not stored.
TEST_F(LogReaderTest, CensusWantsGprmcAtLineStartButRecordPassTakesOneCharacterBefore) {
    const std::string shifted = "x" + MovingRmc(1) + "\r\n";
    auto result = Load(shifted + shifted, 5);
    EXPECT_FALSE(result.CensusFoundGps);
    EXPECT_EQ(store->GpsCount, 0);

    // In this load, the "ab" line reads as "GPRMC,..." without its "$" and is skipped. The shifted
    // sentence therefore lands in slot 1 with time 090001.
    result = Load(MovingRmc(0) + "\r\n" + shifted + "ab" + MovingRmc(2) + "\r\n", 5);
    EXPECT_TRUE(result.CensusFoundGps);
    EXPECT_EQ(store->GpsCount, 2);
    EXPECT_EQ(store->GpsTime[1], "090001");
}

TEST_F(LogReaderTest, GSensorLinesByColumn) {
    // X, Y and Z come from fixed columns: "01", "FF", "80". The short "$GS,12" still counts, with
    // empty texts. "$AE" is no G line, so slot 2 keeps the reset's "0".
    Load(MovingRmc(0) + "\r\n$GS,1234567,01FF80,00\r\n$GS,12\r\n$AE,1,2\r\n", 0);
    EXPECT_EQ(store->GsCount, 2);
    EXPECT_EQ(store->GsX[0], "01");
    EXPECT_EQ(store->GsY[0], "FF");
    EXPECT_EQ(store->GsZ[0], "80");
    EXPECT_EQ(store->GsX[1], "");
    EXPECT_EQ(store->GsX[2], "0");
    // As numbers: signed bytes; a short line's missing columns are 0.
    EXPECT_EQ(store->GSensor[0], (GSensorSample{1, -1, -128}));
    EXPECT_EQ(store->GSensor[1], (GSensorSample{0, 0, 0}));
}

TEST_F(LogReaderTest, GSensorWithoutGpsKeepsResetValues) {
    const auto result = Load("$GS,1234567,01FF80,00\r\n$GS,1234567,7F7F7F,00\r\n", 10);
    EXPECT_TRUE(result.Readable);
    EXPECT_FALSE(result.CensusFoundGps);
    EXPECT_EQ(store->GpsCount, 0);
    EXPECT_EQ(store->GsCount, 0);
    EXPECT_EQ(store->GsX[0], "0");
}

// Slots 2 to 4 repeat slot 1's texts with an empty time, and GpsSec holds the slot's own second.
// Slot 5 is past RecSeconds, so its texts stay empty and its numbers stay NaN.
TEST_F(LogReaderTest, SlotsWithoutRecordCarryTheLastRecordForward) {
    Load(MovingRmc(0) + "\r\n" + MovingRmc(1) + "\r\n", 4);
    ASSERT_EQ(store->GpsCount, 2);
    for (int s = 2; s <= 4; ++s) {
        EXPECT_EQ(store->GpsTime[s], "");
        EXPECT_EQ(store->GpsLat[s], store->GpsLat[1]);
        EXPECT_EQ(store->GpsLon[s], store->GpsLon[1]);
        EXPECT_EQ(store->GpsSpeed[s], store->GpsSpeed[1]);
        EXPECT_EQ(store->GpsCourse[s], store->GpsCourse[1]);
        EXPECT_EQ(store->GpsSec[s], s);
    }
    EXPECT_EQ(store->GpsLat[5], ""); // past RecSeconds: untouched
    EXPECT_EQ(store->Position[4].lat, store->Position[1].lat);
    EXPECT_TRUE(std::isnan(store->Position[5].lat));
    EXPECT_TRUE(std::isnan(store->SpeedKmh[5]));
}

TEST_F(LogReaderTest, EveryLineEndEndsALine) {
    // Mend: a lone LF ends a line too, so a log whose line ends were
    // rewritten still loads every record.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string log;
        for (int s = 0; s < 5; ++s)
            log += MovingRmc(s) + end;
        Load(log, 4);
        EXPECT_EQ(store->GpsCount, 5)
            << "line end " << (end[0] == '\r' ? (end[1] ? "CRLF" : "CR") : "LF");
    }
}

TEST(LineSplitter, SameLinesWhateverThePieces) {
    const std::string bytes = "a\r\nb\rc\n\nd\r\r\ne\0f\r"s + "last";
    const std::vector<std::string> expected = {"a", "b", "c", "", "d", "", "e\0f"s, "last"};
    // With 2-byte pieces the first "\r\n" falls across two Feed calls and must still end only one
    // line. "\r\r\n" ends two lines. A NUL stays inside a line, and "last" has no line end, so
    // only Finish gives it.
    for (std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        LineSplitter splitter;
        std::vector<std::string> lines;
        auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
        for (std::size_t i = 0; i < bytes.size(); i += piece)
            splitter.Feed(std::string_view(bytes).substr(i, piece), onLine);
        splitter.Finish(onLine);
        EXPECT_EQ(lines, expected) << "piece size " << piece;
    }
}

TEST(LineSplitter, LinesPastTheBoundAreDroppedAndCountedWhateverThePieces) {
    const std::size_t bound = LineSplitter::kMaxLineBytes;
    const std::string atBound(bound, 'a');
    const std::string pastBound(bound + 1, 'b');
    const std::string huge(300'000, '\0');
    // Three lines are dropped: pastBound and both NUL runs, the last of which ends only at Finish.
    // atBound, exactly kMaxLineBytes long, is kept. Pieces of bound and bound + 1 cut the lines
    // right around the limit.
    const std::string bytes =
        "x\n" + atBound + "\r\n" + pastBound + "\ny\r" + huge + "\nz\n" + huge;
    const std::vector<std::string> expected = {"x", atBound, "y", "z"};
    for (std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{7}, bound, bound + 1}) {
        LineSplitter splitter;
        std::vector<std::string> lines;
        auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
        for (std::size_t i = 0; i < bytes.size(); i += piece)
            splitter.Feed(std::string_view(bytes).substr(i, piece), onLine);
        splitter.Finish(onLine);
        EXPECT_EQ(lines, expected) << "piece size " << piece;
        EXPECT_EQ(splitter.DroppedLines(), 3) << "piece size " << piece;
    }
}

// A sentence with a right checksum whose longitude field is `digits` long.
std::string RmcWithLongitudeOf(std::size_t digits) {
    // The sentence grows one byte per digit, so the size at zero digits gives the digit count that
    // lands on the bound exactly.
    return Sentence("GPRMC,093000.000,A,2502.1234,N," + std::string(digits, '1') +
                    ".5678,E,10.5,90.3,111226,,,A");
}

TEST_F(LogReaderTest, ASentenceLongerThanTheBoundIsNoRecord) {
    // Sentences around the bound, each between two good ones, from a file
    // (read in pieces) and from memory (one piece).
    struct Case {
        std::size_t digits;
        bool stored;
    };
    const std::size_t fixed = RmcWithLongitudeOf(0).size();
    // fixed + digits = kMaxLineBytes makes the sentence, without "\r\n", exactly the bound, so it
    // is stored; one byte more is dropped and counted.
    const Case cases[] = {
        {LineSplitter::kMaxLineBytes - fixed, true},
        {LineSplitter::kMaxLineBytes - fixed + 1, false},
        {20u << 20, false},
    };
    for (const Case& c : cases) {
        const std::string odd = RmcWithLongitudeOf(c.digits);
        const std::string log = MovingRmc(0) + "\r\n" + odd + "\r\n" + MovingRmc(2) + "\r\n";
        for (bool fromFile : {true, false}) {
            SideLogReadResult result;
            if (fromFile) {
                result = Load(log, 2);
            } else {
                store->ResetForLoad();
                result = reader.ReadBytes(log, 2, *store);
            }
            const std::string where = std::to_string(odd.size()) + (fromFile ? " file" : " memory");
            ASSERT_EQ(store->GpsCount, c.stored ? 3 : 2) << where;
            EXPECT_EQ(result.OverlongLines, c.stored ? 0 : 1) << where;
            for (int s = 0; s < store->GpsCount; ++s)
                EXPECT_LE(store->GpsLonRaw[s].size(), LineSplitter::kMaxLineBytes) << where;
            // Slots fill in the order records are read, so a dropped line moves MovingRmc(2)'s
            // 090002 into slot 1.
            EXPECT_EQ(store->GpsTime[1], c.stored ? "093000" : "090002") << where;
        }
    }
}

TEST_F(LogReaderTest, ALogWithoutLineEndsLetsEventsRunWhileTheCensusReadsIt) {
    // 4 MiB of NUL bytes: no record, one dropped line, and the window's
    // events ran during the read.
    int calls = 0;
    // The callback counts how often the reader lets the window's events run.
    LogReader pumped([&calls] { ++calls; });
    const TempLog file(std::string(4u << 20, '\0'));
    store->ResetForLoad();
    const auto result = pumped.Read(file.Path(), 10, *store);
    EXPECT_TRUE(result.Readable);
    EXPECT_FALSE(result.CensusFoundGps);
    EXPECT_EQ(result.OverlongLines, 1);
    EXPECT_EQ(store->GpsCount, 0);
    // 4 MiB over at least 32 calls is at most 128 KiB on average per call, though the file holds
    // no line at all.
    EXPECT_GE(calls, 32);
}

TEST_F(LogReaderTest, ResetClearsEverySlotOfTheRecordingBefore) {
    // Mend: a long recording followed by a short one; seconds from 500 up
    // must not keep the first one's positions.
    std::string longLog;
    for (int s = 0; s < 1200; ++s)
        longLog += MovingRmc(s) + "\r\n$GS,1234567,010203,00\r\n";
    Load(longLog, 1199);
    ASSERT_EQ(store->GpsCount, 1200);

    Load(MovingRmc(0) + "\r\n", 1);
    // Slots far past the new RecSeconds of 1 must hold reset values: an empty text, GpsSec 0 and
    // GsX "0".
    for (int s : {600, 1100}) {
        EXPECT_EQ(store->GpsTime[s], "");
        EXPECT_EQ(store->GpsLat[s], "");
        EXPECT_EQ(store->GpsSec[s], 0.0);
        EXPECT_EQ(store->GsX[s], "0");
    }
}

TEST_F(LogReaderTest, StoredSlotsPastRecSecondsAreConvertedToo) {
    std::string log;
    for (int s = 0; s < 6; ++s)
        log += MovingRmc(s) + "\r\n";
    Load(log, 2);
    ASSERT_EQ(store->GpsCount, 6);
    EXPECT_NE(store->GpsLat[5], "");
    // Slot 5 lies past RecSeconds 2 yet is converted: "." at index 2 means the two-digit degrees
    // came out, and GpsSec is 5.
    EXPECT_EQ(store->GpsLat[5].find('.'), 2u);
    EXPECT_EQ(store->GpsSec[5], 5.0);
}

TEST_F(LogReaderTest, RecordsPastTheLastSlotAreNeitherStoredNorCounted) {
    std::string log;
    for (int s = 0; s < 3010; ++s)
        log += MovingRmc(s) + "\r\n$GS,1234567,010203,00\r\n";
    Load(log, 5000);
    // Slots run from 0 to 3000, so 3001 of the 3010 records are kept. Slot 3000's time is 9:00:00
    // + 3000 s = 095000.
    EXPECT_EQ(store->GpsCount, 3001);
    EXPECT_EQ(store->GsCount, 3001);
    EXPECT_EQ(store->GpsTime[3000], "095000");
    EXPECT_NE(store->GpsLat[3000], "");
}

TEST_F(LogReaderTest, PumpRunsBeforeEachLineOfTheRecordPassOnly) {
    int calls = 0;
    LogReader pumped([&calls] { ++calls; });
    const TempLog file(MovingRmc(0) + "\r\n$GS,1234567,010203,00\r\nnoise\r\n");
    pumped.Read(file.Path(), 0, *store);
    // Three lines give three calls; a file this small adds no call from the census.
    EXPECT_EQ(calls, 3);
}

TEST_F(LogReaderTest, BadInputGivesADefinedResult) {
    store->ResetForLoad();
    auto result = reader.Read(::testing::TempDir() + "no-such-side-log.txt", 10, *store);
    EXPECT_FALSE(result.Readable);
    EXPECT_EQ(store->GpsCount, 0);

    result = reader.Read(::testing::TempDir(), 10, *store); // a folder
    EXPECT_FALSE(result.Readable);

    // The length 20 keeps the embedded NUL and stops after "\r". The 10-million-"$" line is
    // dropped as overlong, and the last sentence, with no line end, is still stored.
    Load(std::string("$GPRMC\0\xff\xfe garbage \x80\r\n", 20) + std::string(10'000'000, '$') +
             "\n" + MovingRmc(0),
         3);
    EXPECT_EQ(store->GpsCount, 1);

    Load("", 3);
    EXPECT_EQ(store->GpsCount, 0);
}

} // namespace
} // namespace vireo
