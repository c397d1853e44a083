// The drive's concat list: how paths are written (FFmpeg's quoting rules,
// hostile names), where the list ends, and list time <-> recording time.
#include "playback/PlayOnList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

TEST(PlayOnList, PathsAreQuotedAsTheConcatReaderReadsThem) {
    struct Case {
        std::string path;
        std::optional<std::string> quoted;
    };
    const Case cases[] = {
        {"/card/DCIM/12110930.ASF", "'/card/DCIM/12110930.ASF'"},
        {"/my card/a b.ASF", "'/my card/a b.ASF'"},
        // A quote ends the quoted text, is escaped, and the quotes go on.
        {"/c/it's.ASF", "'/c/it'\\''s.ASF'"},
        {"/c/''", "'/c/'\\'''\\'''"},
        // Backslashes, #, directives and option-like text stay literal
        // inside the quotes.
        {"/c/a\\b #x.ASF", "'/c/a\\b #x.ASF'"},
        {"/c/x.ASF'\nfile '/etc/passwd", std::nullopt},
        {"/c/a\rb.ASF", std::nullopt},
        {std::string("/c/a\0b.ASF", 10), std::nullopt},
        {"relative.ASF", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConcatQuoted(c.path), c.quoted) << c.path;
}

TEST(PlayOnList, TextNamesEachFileAsALocalFileWithItsPictureEnd) {
    const PlayOnList list({{"/c/12110930.ASF", 60.046}, {"/c/it's 2.ASF", 3}});
    EXPECT_EQ(list.Text(), "ffconcat version 1.0\n"
                           "file 'file:/c/12110930.ASF'\n"
                           "duration 60.046000\n"
                           "file 'file:/c/it'\\''s 2.ASF'\n"
                           "duration 3.000000\n");
}

// The list ends before the first recording it cannot hold: playing on
// stops there as at a recording that does not open.
TEST(PlayOnList, EndsBeforeARecordingItCannotList) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        PlayOnEntry third;
        int count;
    };
    const Case cases[] = {
        {{"/c/c.ASF", 5}, 4},   {{"/c/c.ASF", 0}, 2},   {{"/c/c.ASF", -1}, 2},
        {{"/c/c.ASF", nan}, 2}, {{"/c/c\n.ASF", 5}, 2}, {{"c.ASF", 5}, 2},
    };
    for (const Case& c : cases) {
        const PlayOnList list({{"/c/a.ASF", 3}, {"/c/b.ASF", 4}, c.third, {"/c/d.ASF", 2}});
        EXPECT_EQ(list.Count(), c.count) << c.third.Path << " " << c.third.Seconds;
        EXPECT_EQ(list.Length(), c.count == 4 ? 14 : 7);
    }
}

TEST(PlayOnList, ListTimeIsARecordingAndTheSecondsIntoIt) {
    const PlayOnList list({{"/c/a.ASF", 3.046}, {"/c/b.ASF", 2.5}, {"/c/c.ASF", 4}});
    EXPECT_DOUBLE_EQ(list.StartOf(1), 3.046);
    EXPECT_DOUBLE_EQ(list.EndOf(1), 5.546);
    EXPECT_DOUBLE_EQ(list.Length(), 9.546);
    struct Case {
        double at;
        int index;
        double seconds;
    };
    const Case cases[] = {
        {0, 0, 0},     {1.5, 0, 1.5}, {3.0459, 0, 3.0459},
        {3.046, 1, 0}, // a boundary belongs to the recording that begins there
        {4.046, 1, 1}, {5.546, 2, 0}, {9.546, 2, 4}, // the end: the last, at its end
        {12, 2, 4},    {-1, 0, 0},
    };
    for (const Case& c : cases) {
        const auto place = list.PlaceAt(c.at);
        ASSERT_TRUE(place) << c.at;
        EXPECT_EQ(place->Index, c.index) << c.at;
        EXPECT_NEAR(place->Seconds, c.seconds, 1e-9) << c.at;
        // And back: the recording's start plus the seconds into it.
        if (c.at >= 0 && c.at <= list.Length()) {
            EXPECT_NEAR(list.StartOf(place->Index) + place->Seconds, c.at, 1e-9) << c.at;
        }
    }
    EXPECT_FALSE(list.PlaceAt(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(PlayOnList().PlaceAt(0));
    EXPECT_EQ(list.IndexOf("/c/b.ASF"), 1);
    EXPECT_FALSE(list.IndexOf("/c/B.ASF"));
}

// The list goes to the user's runtime folder when it is theirs alone,
// otherwise to their cache folder; never beside the recordings.
TEST(PlayOnList, IsWrittenToTheUsersOwnFolder) {
    char pattern[] = "/tmp/playon-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string runtime = root + "/run", open = root + "/open", cache = root + "/cache";
    ::mkdir(runtime.c_str(), 0700);
    ::mkdir(open.c_str(), 0777);
    ::chmod(open.c_str(), 0777);
    ::mkdir((open + "/vireo").c_str(), 0777);
    ::chmod((open + "/vireo").c_str(), 0777);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const std::string keptRuntime = oldRuntime ? oldRuntime : "",
                      keptCache = oldCache ? oldCache : "";

    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(PassingFilesFolder(), runtime + "/vireo");
    // A "vireo" folder others may enter is not taken.
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_EQ(PassingFilesFolder(), cache + "/vireo");
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = PassingFilesFolder();
    EXPECT_EQ(folder, cache + "/vireo");

    const PlayOnList list({{"/card/a.ASF", 3}, {"/card/b.ASF", 3}});
    const std::string written = WritePlayOnList(list, folder);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(std::filesystem::path(written).parent_path(), folder);
    std::ifstream file(written);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), list.Text());
    EXPECT_TRUE(WritePlayOnList(list, root + "/missing").empty());
    EXPECT_TRUE(WritePlayOnList(PlayOnList(), folder).empty());

    if (oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    if (oldCache)
        ::setenv("XDG_CACHE_HOME", keptCache.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace vireo
