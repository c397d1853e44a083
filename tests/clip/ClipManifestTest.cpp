// The manifest's text: a description sha256sum passes over, then one
// checksum line per file.
#include "clip/ClipManifest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vireo {
namespace {

// A trailing newline gives no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ClipManifestTest, EveryLineIsACommentOrAChecksumLine) {
    ManifestFacts facts;
    facts.Title = "12110930-00m45s";
    facts.Program = "vireo 2.10";
    facts.Asked = "12/11 09:30:45 to 12/11 09:31:15";
    facts.Held = "12110930.ASF at 00:44.520";
    facts.HeldFile = "clip.mkv";
    facts.GpsStart = "2026-12-11T09:30:45Z";
    // A name from the card that tries to add a checksum line of its own.
    facts.Missing = {"12110931.ASF 00:37.000 to 01:00.000: cut short\n" + std::string(64, 'a') +
                     "  clip.mkv"};
    // A source with no checksum and an error text is written as not read, with that error.
    facts.Sources = {{"12110930.ASF", 1234, std::string(64, 'b'), ""},
                     {"12110931.ASF", 0, "", "Permission denied"}};
    facts.Files = {{"clip.mkv", std::string(64, 'c')}, {"track.gpx", std::string(64, 'd')}};
    const std::vector<std::string> lines = Lines(ManifestText(facts));
    std::vector<std::string> checksums;
    // Any line not starting with a hash counts as a checksum line, so exactly the two Files
    // entries may remain.
    for (const std::string& line : lines) {
        if (line.starts_with("#"))
            continue;
        checksums.push_back(line);
    }
    EXPECT_EQ(checksums, (std::vector<std::string>{std::string(64, 'c') + "  clip.mkv",
                                                   std::string(64, 'd') + "  track.gpx"}));
    const std::string text = ManifestText(facts);
    EXPECT_NE(text.find("# program: vireo 2.10\n"), std::string::npos);
    EXPECT_NE(text.find("# clip.mkv holds: 12110930.ASF at 00:44.520\n"), std::string::npos);
    EXPECT_NE(text.find("# GPS time (UTC) at the start: 2026-12-11T09:30:45Z\n"),
              std::string::npos);
    // GpsEnd is left unset here, which gives the text for a time that is not in the log.
    EXPECT_NE(text.find("# GPS time (UTC) at the end: not in the log\n"), std::string::npos);
    EXPECT_NE(text.find("# 12110930.ASF  1234  " + std::string(64, 'b') + "\n"), std::string::npos);
    EXPECT_NE(text.find("# 12110931.ASF  not read: Permission denied\n"), std::string::npos);
    EXPECT_NE(text.find("# missing: 12110931.ASF 00:37.000 to 01:00.000: cut short_"),
              std::string::npos);
}

TEST(ClipManifestTest, PositionsAreMinutesSecondsAndMilliseconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 59.9996 rounds to 60.000 and carries into the minutes. 4500 s stays 75 minutes while 6000 s
    // is written with an hour field. Negative and infinite seconds both give zero.
    const Case cases[] = {
        {0, "00:00.000"},      {65.25, "01:05.250"}, {59.9996, "01:00.000"},   {4500, "75:00.000"},
        {6000, "1:40:00.000"}, {-3, "00:00.000"},    {1.0 / 0.0, "00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipPositionText(c.seconds), c.text) << c.seconds;
}

} // namespace
} // namespace vireo
