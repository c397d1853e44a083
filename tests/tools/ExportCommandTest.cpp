// vireo-export's command line, word by word, to the request it makes.
#include "export/ExportCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

// Wraps ParseExportCommand so each case can pass its words as a braced list. The result is a
// std::variant holding a track request, a clip request, help or a usage problem.
ExportCommand Parse(std::vector<std::string_view> words) {
    return ParseExportCommand(words);
}

// The fields run as lengths from --seconds, format, output file, then logs. Without options the
// lengths and output are empty and the format is "csv". The output's extension decides the format
// only when no --format is given: "--format csv" with "x.gpx" stays csv. Only the last path part
// counts, so "dir.gpx/x" stays csv. Upper case counts too, so "x.GPX" gives gpx.
TEST(ExportCommandTest, TrackExportsKeepEveryOption) {
    struct Case {
        std::vector<std::string_view> words;
        TrackExportRequest request;
    };
    using Lengths = std::vector<long long>;
    const Case cases[] = {
        {{"a.txt"}, {std::nullopt, "csv", std::nullopt, {"a.txt"}}},
        {{"--seconds", "12", "a.txt"}, {Lengths{12}, "csv", std::nullopt, {"a.txt"}}},
        {{"--seconds=2,5,3", "a", "b", "c"},
         {Lengths{2, 5, 3}, "csv", std::nullopt, {"a", "b", "c"}}},
        {{"--format", "gpx", "a.txt"}, {std::nullopt, "gpx", std::nullopt, {"a.txt"}}},
        {{"--format=kml", "a.txt"}, {std::nullopt, "kml", std::nullopt, {"a.txt"}}},
        // The output file's extension names the format, in any case.
        {{"--output", "x.GPX", "a.txt"}, {std::nullopt, "gpx", "x.GPX", {"a.txt"}}},
        {{"-o", "x.kml", "a.txt"}, {std::nullopt, "kml", "x.kml", {"a.txt"}}},
        {{"--output=dir.gpx/x", "a.txt"}, {std::nullopt, "csv", "dir.gpx/x", {"a.txt"}}},
        {{"--format", "csv", "--output", "x.gpx", "a"}, {std::nullopt, "csv", "x.gpx", {"a"}}},
        // "-" and everything after "--" are logs.
        {{"-", "--", "--format"}, {std::nullopt, "csv", std::nullopt, {"-", "--format"}}},
    };
    for (const Case& c : cases) {
        const ExportCommand command = Parse(c.words);
        const auto* request = std::get_if<TrackExportRequest>(&command);
        // ASSERT stops the test at the first case that parsed to another alternative. Tagging the
        // message with the first word tells the cases apart, and no case here has an empty word
        // list.
        ASSERT_NE(request, nullptr) << c.words.front();
        EXPECT_EQ(*request, c.request) << c.words.front();
    }
}

// Start and end are doubles such as 2.5 and 9.25, and --share sets the flag after the output.
// --seconds still comes through with --clip, one length per log: 60,60 for two logs.
TEST(ExportCommandTest, AClipIsARangeOfTheDriveTheLogsMake) {
    struct Case {
        std::vector<std::string_view> words;
        ClipExportRequest request;
    };
    const Case cases[] = {
        {{"--clip", "65,95", "a.txt", "b.txt"},
         {65, 95, std::nullopt, std::nullopt, false, {"a.txt", "b.txt"}}},
        {{"--clip=2.5,9.25", "--share", "--output", "out", "a.txt"},
         {2.5, 9.25, std::nullopt, "out", true, {"a.txt"}}},
        {{"--seconds", "60,60", "--clip", "0,30", "a", "b"},
         {0, 30, std::vector<long long>{60, 60}, std::nullopt, false, {"a", "b"}}},
    };
    for (const Case& c : cases) {
        const ExportCommand command = Parse(c.words);
        const auto* request = std::get_if<ClipExportRequest>(&command);
        ASSERT_NE(request, nullptr) << c.words.front();
        EXPECT_EQ(*request, c.request) << c.words.front();
    }
}

// --format with no value gets the same message as a wrong value, while --seconds with no value
// gets its own. --clip rejects a single number, END not above START, a negative START, a trailing
// "." and an exponent.
TEST(ExportCommandTest, AWrongLineSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string_view> words;
        const char* problem;
    };
    const Case cases[] = {
        {{}, "no side log given"},
        {{"--format", "xls", "a"}, "--format takes csv, gpx or kml"},
        {{"a", "--format"}, "--format takes csv, gpx or kml"},
        {{"--seconds", "-3", "a"}, "--seconds takes a whole number of seconds, 0 or more"},
        {{"--seconds", "1,,2", "a"}, "--seconds takes a whole number of seconds, 0 or more"},
        {{"a", "--seconds"}, "--seconds needs a number"},
        {{"--seconds", "60,60", "a"}, "--seconds takes one length per side log"},
        {{"--output=", "a"}, "--output needs a file name"},
        {{"-x", "a"}, "unknown option -x"},
        {{"--clip", "30", "a"}, "--clip takes START,END in seconds of the drive, END after START"},
        {{"--clip", "30,30", "a"},
         "--clip takes START,END in seconds of the drive, END after START"},
        {{"--clip", "40,30", "a"},
         "--clip takes START,END in seconds of the drive, END after START"},
        {{"--clip", "-1,30", "a"},
         "--clip takes START,END in seconds of the drive, END after START"},
        {{"--clip", "1.,30", "a"},
         "--clip takes START,END in seconds of the drive, END after START"},
        {{"--clip", "1,3e2", "a"},
         "--clip takes START,END in seconds of the drive, END after START"},
        {{"a", "--clip"}, "--clip takes START,END in seconds of the drive, END after START"},
        {{"--clip", "1,2", "--format", "gpx", "a"}, "--format does not go with --clip"},
        {{"--share", "a"}, "--share goes with --clip"},
    };
    // The message carries c.problem rather than the first word, because the first case has no
    // words at all.
    for (const Case& c : cases) {
        const ExportCommand command = Parse(c.words);
        const auto* problem = std::get_if<ExportUsageProblem>(&command);
        ASSERT_NE(problem, nullptr) << c.problem;
        EXPECT_EQ(problem->Problem, c.problem);
    }
    // Help wins wherever it stands before a mistake.
    EXPECT_TRUE(std::holds_alternative<ExportHelp>(Parse({"a", "-h", "--format", "xls"})));
    // --help alone gives help, even though a line with no log is otherwise "no side log given".
    EXPECT_TRUE(std::holds_alternative<ExportHelp>(Parse({"--help"})));
}

} // namespace
} // namespace vireo
