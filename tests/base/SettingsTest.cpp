/*
 * Tests Settings, the program's settings file of [group] headers and key = value lines. It checks
 * where the file is found, how text is parsed, and how the typed getters apply range checks and
 * fallbacks. It also checks that UpdatedText rewrites only the lines of changed keys and keeps the
 * user's comments and layout. The file tests run Update, Keep and Load on real files in a
 * temporary folder: the modes of new and existing files, two processes saving at once, and files
 * that are missing, binary, a FIFO, a folder or too large.
 */
#include "base/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vireo {
namespace {

// PathFor takes the XDG_CONFIG_HOME value and HOME, and with neither usable it gives an empty
// path.
TEST(SettingsTest, PathFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(Settings::PathFor("/x/cfg", "/home/u"), "/x/cfg/vireo/vireo.conf");
    EXPECT_EQ(Settings::PathFor(nullptr, "/home/u"), "/home/u/.config/vireo/vireo.conf");
    // A relative XDG_CONFIG_HOME is to be ignored.
    EXPECT_EQ(Settings::PathFor("cfg", "/home/u"), "/home/u/.config/vireo/vireo.conf");
    EXPECT_EQ(Settings::PathFor("", nullptr), "");
}

TEST(SettingsTest, ReadsGroupsKeysAndSkipsWhatItCannotRead) {
    // Group names match without regard to case ("[Map]" is read as map), and a key before any
    // group is not stored. The tiles line after the unclosed "[broken" header does not replace the
    // map group's value.
    const Settings s = Settings::Parse("# comment\n"
                                       "orphan = 1\n"
                                       "[Map]\r\n"
                                       "  tiles =  /srv/tiles.mbtiles \n"
                                       "no equals sign\n"
                                       "= no key\n"
                                       "[broken\n"
                                       "tiles = from a broken group\n"
                                       "[playback]\n"
                                       "continue = yes\n"
                                       "volume = 250\n"
                                       "[events]\n"
                                       "event_g = 0.75\n");
    EXPECT_EQ(s.String("map", "tiles", ""), "/srv/tiles.mbtiles");
    EXPECT_FALSE(s.Get("", "orphan"));
    EXPECT_TRUE(s.Flag("playback", "continue", false));
    // 250 is outside the allowed 0 to 130, so the fallback 100 comes back rather than a clamped
    // value.
    EXPECT_EQ(s.Integer("playback", "volume", 100, 0, 130), 100); // out of range
    EXPECT_DOUBLE_EQ(s.Number("events", "event_g", 0.5, 0.01, 16), 0.75);
}

TEST(SettingsTest, ValuesThatAreNotWhatIsAskedGiveTheFallback) {
    struct Case {
        const char* text;
        long long integer;
        double number;
        bool flag;
    };
    // Integer accepts only plain whole numbers in range. Trailing letters, a comma mark, nan, inf,
    // an overflowing exponent or digit run, and -3 below the minimum all give the fallback 7. Flag
    // reads "off" and "0" as false; in the other rows true is also the fallback, so this table
    // does not tell them apart.
    const Case cases[] = {
        {"", 7, 0.5, true},     {"12", 12, 12, true},    {"12abc", 7, 0.5, true},
        {"0,75", 7, 0.5, true}, {"nan", 7, 0.5, true},   {"inf", 7, 0.5, true},
        {"off", 7, 0.5, false}, {"1e400", 7, 0.5, true}, {"99999999999999999999", 7, 0.5, true},
        {"-3", 7, 0.5, true},   {"0", 0, 0, false},      {"TRUE", 7, 0.5, true},
    };
    for (const Case& c : cases) {
        Settings s;
        s.Set("g", "k", c.text);
        EXPECT_EQ(s.Integer("g", "k", 7, 0, 100), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(s.Number("g", "k", 0.5, 0, 100), c.number) << c.text;
        EXPECT_EQ(s.Flag("g", "k", true), c.flag) << c.text;
    }
}

TEST(SettingsTest, NumbersUseADecimalPointInAnyLocale) {
    Settings s;
    s.Set("events", "event_g", "0.25");
    // Number is expected to read 0.25 here, even though this locale writes its decimal mark as a
    // comma.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    EXPECT_DOUBLE_EQ(s.Number("events", "event_g", 1, 0, 10), 0.25);
    std::setlocale(LC_ALL, "C");
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/vireo-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

// The README's settings as a user copies them: every value followed by a
// comment.
TEST(SettingsTest, TheReadmeSamplesLoadAsWritten) {
    std::ifstream readme(std::string(VIREO_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found in " << VIREO_SOURCE_DIR;
    // Its indented blocks that begin with a [map] group, their indent taken off.
    std::vector<std::string> samples;
    std::string line, block;
    std::size_t indent = 0;
    // A line whose first non-blank text is "[map]", indented by four or more spaces, opens a
    // sample. The following lines at exactly that indent join it with the indent removed, and any
    // other line, blank or indented otherwise, closes it. For example, "    tiles = none" under "
    // [map]" becomes "tiles = none".
    while (std::getline(readme, line)) {
        const std::size_t at = line.find_first_not_of(' ');
        // A blank line gives npos, which passes the at >= 4 test, so the npos check keeps substr
        // from throwing on it.
        if (block.empty() && at >= 4 && at != std::string::npos && line.substr(at) == "[map]") {
            indent = at;
            block = "[map]\n";
        } else if (!block.empty() && line.size() > indent &&
                   line.find_first_not_of(' ') == indent) {
            block += line.substr(indent) + '\n';
        } else if (!block.empty()) {
            samples.push_back(block);
            block.clear();
        }
    }
    ASSERT_GE(samples.size(), 2u) << "the README's settings samples were not found";

    // The settings section's sample: every key the program reads, none of
    // them at its default fallback here.
    const std::string& all = samples[0];
    ASSERT_NE(all.find("[playback]"), std::string::npos) << all;
    const Settings s = Settings::Parse(all);
    EXPECT_EQ(s.String("map", "tiles", "?"), "none");
    EXPECT_EQ(s.String("map", "attribution", "?"), "\u2026");
    EXPECT_EQ(s.Integer("map", "cache_mb", 7, 0, 1 << 20), 300);
    EXPECT_FALSE(s.Flag("playback", "continue", true));
    EXPECT_EQ(s.Integer("playback", "volume", 7, 0, 100), 100);
    EXPECT_FALSE(s.Flag("playback", "mute", true));
    EXPECT_DOUBLE_EQ(s.Number("events", "event_g", 9, 0.01, 16), 0.5);

    // The street map section's: comment lines between the keys.
    const Settings map = Settings::Parse(samples[1]);
    EXPECT_EQ(map.String("map", "tiles", "?"), "/home/me/maps/taiwan.mbtiles");
    EXPECT_EQ(map.String("map", "attribution", "?"), "\u00a9 My Tile Service");
    EXPECT_EQ(map.Integer("map", "cache_mb", 7, 0, 1 << 20), 300);
}

TEST(SettingsTest, CommentsAfterValuesAndQuotedValues) {
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"tiles = /a/b # or not", "/a/b"},
        {"tiles = /a/b\t; or not", "/a/b"},
        {"tiles = /a#b;c", "/a#b;c"}, // no blank before: part of the value
        {"tiles = https://x/{z}/{x}/{y}.png#top", "https://x/{z}/{x}/{y}.png#top"},
        {"tiles = # only a comment", ""},
        {"tiles =", ""},
        {"tiles = \"/maps/my # maps\"   # a comment", "/maps/my # maps"},
        {"tiles = \"  blanks kept  \"", "  blanks kept  "},
        {R"(tiles = "say \"hi\" \\ \n")", R"(say "hi" \ \n)"},
        {"tiles = \"unclosed # x", "\"unclosed"},
        {"tiles = a \"b\" c", "a \"b\" c"},
    };
    for (const auto& c : cases) {
        const Settings s = Settings::Parse(std::string("[map] # the map\n") + c.line + "\n");
        EXPECT_EQ(s.String("map", "tiles", "?"), c.value) << c.line;
    }
}

TEST(SettingsTest, AnUpdateChangesOnlyTheLinesOfItsKeys) {
    const std::string before = "# my settings\n"
                               "[Map]\n"
                               "tiles = none            # keep the map offline\n"
                               "mine = something the program does not know\n"
                               "\n"
                               "; the sound\n"
                               "[playback]\n"
                               "volume = 100            # 9 and 0\n"
                               "mute=false\n"
                               "\n"
                               "[custom]\n"
                               "x = 1\n";
    // Existing key lines get the new value with the rest of the line untouched. A new key of an
    // existing group goes after that group's last key line, before the blank line. A group the
    // file lacks is added at the end after a blank line, and lines of unknown keys, other groups
    // and comments stay as written.
    const std::string after = Settings::UpdatedText(before, {{"playback", "volume", "85"},
                                                             {"playback", "mute", "true"},
                                                             {"playback", "continue", "true"},
                                                             {"events", "event_g", "0.75"}});
    EXPECT_EQ(after, "# my settings\n"
                     "[Map]\n"
                     "tiles = none            # keep the map offline\n"
                     "mine = something the program does not know\n"
                     "\n"
                     "; the sound\n"
                     "[playback]\n"
                     "volume = 85            # 9 and 0\n"
                     "mute=true\n"
                     "continue = true\n"
                     "\n"
                     "[custom]\n"
                     "x = 1\n"
                     "\n"
                     "[events]\n"
                     "event_g = 0.75\n");
    // Nothing asked, nothing changed.
    EXPECT_EQ(Settings::UpdatedText(before, {}), before);
}

// A new line uses "\n" even in a CRLF file, and a blank goes in before a comment that touched the
// value. A group written twice gets new keys in its last part (after its header when that part has
// none), and every line of a duplicated key changes. A key under an unclosed header counts for no
// group, values holding a comment sign are quoted, line breaks are dropped from values, and names
// a line could not hold are skipped.
TEST(SettingsTest, UpdatesOfOddFiles) {
    const struct {
        const char* why;
        const char* before;
        std::vector<SettingChange> changes;
        const char* after;
    } cases[] = {
        {"Windows line ends and no last line end",
         "[playback]\r\nvolume = 1\r\nmute = no",
         {{"playback", "volume", "2"}, {"playback", "continue", "yes"}},
         "[playback]\r\nvolume = 2\r\nmute = no\ncontinue = yes\n"},
        {"an empty file", "", {{"playback", "mute", "true"}}, "[playback]\nmute = true\n"},
        {"a comment right after the value",
         "[map]\ntiles =# none\n",
         {{"map", "tiles", "x"}},
         "[map]\ntiles =x # none\n"},
        {"the group twice: its last part gets the key",
         "[playback]\nvolume = 1\n[map]\ntiles = none\n[playback]\n# end\n",
         {{"playback", "mute", "true"}},
         "[playback]\nvolume = 1\n[map]\ntiles = none\n[playback]\nmute = true\n# end\n"},
        {"a key written twice: both lines",
         "[map]\ntiles = a\ntiles = b\n",
         {{"map", "tiles", "c"}},
         "[map]\ntiles = c\ntiles = c\n"},
        {"a key under a broken header is another's",
         "[map\ntiles = a\n",
         {{"map", "tiles", "c"}},
         "[map\ntiles = a\n\n[map]\ntiles = c\n"},
        {"a value a comment sign would cut: quoted",
         "[map]\ntiles = a\n",
         {{"map", "tiles", "/maps/a #1.mbtiles"}},
         "[map]\ntiles = \"/maps/a #1.mbtiles\"\n"},
        {"line breaks in a value make no new line",
         "[map]\ntiles = a\n",
         {{"map", "tiles", "b\n[evil]\nx = 1"}},
         "[map]\ntiles = b[evil]x = 1\n"},
        {"names no line could hold are left out",
         "[map]\n",
         {{"map", "a=b", "1"}, {"[x]", "k", "1"}, {"", "k", "1"}},
         "[map]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Settings::UpdatedText(c.before, c.changes), c.after) << c.why;
}

// Every value, with its blanks, quotes, backslashes and comment signs, must parse back unchanged,
// and the old line's trailing comment must survive the rewrite.
TEST(SettingsTest, WrittenValuesReadBackTheSame) {
    for (const char* value :
         {"plain", "/a b/c.mbtiles", "x # y", "x ; y", "#first", ";first", " lead", "trail ",
          "\"quoted\"", "back\\slash \"q\" #", "a#b", "", "\u00a9 Maps"}) {
        const std::string text =
            Settings::UpdatedText("[map]\ntiles = old # c\n", {{"map", "tiles", value}});
        EXPECT_EQ(Settings::Parse(text).String("map", "tiles", "?"), value) << text;
        EXPECT_NE(text.find("# c\n"), std::string::npos) << text;
    }
}

// Update returns an empty text on success. For a missing file it makes the folders with 0700 and
// the file with 0600. For an existing file it keeps the mode (0640 here) and adds only the new
// group, after a blank line.
TEST_F(SettingsFileTest, UpdateKeepsTheFileAndItsMode) {
    const std::string path = dir_ + "/cfg/vireo/vireo.conf";
    // No file yet: made private, in private folders.
    ASSERT_EQ(Settings::Update(path, {{"playback", "volume", "40"}}), "");
    EXPECT_EQ(Settings::Load(path).Integer("playback", "volume", 7, 0, 100), 40);
    struct stat info {};
    ASSERT_EQ(::stat((dir_ + "/cfg/vireo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The user's own file, mode and all.
    std::ofstream(path) << "[map]\ntiles = none  # offline\n# mine\n";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(Settings::Update(path, {{"playback", "mute", "true"}}), "");
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "[map]\ntiles = none  # offline\n# mine\n\n[playback]\nmute = true\n");
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Keep writes only keys whose value differs from what the window loaded. Volume 100 matches the
// window's copy, so the user's later 30 and its comment stay, while the changed mute is written to
// the file and also set in the window.
TEST_F(SettingsFileTest, KeepWritesOnlyWhatTheWindowChanged) {
    const std::string path = dir_ + "/vireo.conf";
    std::ofstream(path) << "[playback]\nvolume = 100\nmute = false\n";
    Settings window = Settings::Load(path);
    // Meanwhile the user changes the file.
    std::ofstream(path) << "[playback]\nvolume = 30 # quieter\nmute = false\n[map]\ntiles = none\n";
    // The window's volume is as it was; only the mute switch changed.
    ASSERT_EQ(window.Keep(path, {{"playback", "volume", "100"}, {"playback", "mute", "true"}}), "");
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "[playback]\nvolume = 30 # quieter\nmute = true\n[map]\ntiles = none\n");
    EXPECT_TRUE(window.Flag("playback", "mute", false));
}

// Two viewers saving at the same moment: each one's keys all end in the file.
TEST_F(SettingsFileTest, TwoProgramsSavingAtOnceLoseNothing) {
    // Two forked children each make 100 separate Updates in their own group. All 200 keys must be
    // in the file afterwards, so every Update has to start from the other process's latest write
    // rather than an older copy.
    const std::string path = dir_ + "/vireo.conf";
    constexpr int kSaves = 100;
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        children[who] = ::fork();
        ASSERT_GE(children[who], 0);
        // The child leaves with _exit, which skips the exit handlers of its copy of the test
        // framework, and reports any failed Update through its exit status.
        if (children[who] == 0) {
            const std::string group = who == 0 ? "first" : "second";
            int failures = 0;
            for (int i = 0; i < kSaves; ++i)
                failures +=
                    !Settings::Update(path, {{group, "k" + std::to_string(i), "v"}}).empty();
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Settings s = Settings::Load(path);
    int lost = 0;
    for (const char* group : {"first", "second"})
        for (int i = 0; i < kSaves; ++i)
            lost += !s.Get(group, "k" + std::to_string(i));
    EXPECT_EQ(lost, 0) << "saves lost of " << 2 * kSaves;
}

// Load gives empty settings for a missing file, an empty path, non-text bytes and a FIFO. Update
// reports a message for a folder at the path, and for a file of over 300 KiB it writes nothing, as
// the unchanged size shows.
TEST_F(SettingsFileTest, MissingBrokenOrStrangeFilesGiveTheDefaults) {
    EXPECT_FALSE(Settings::Load(dir_ + "/none.conf").Get("map", "tiles"));
    EXPECT_FALSE(Settings::Load("").Get("map", "tiles"));
    const std::string binary = dir_ + "/binary.conf";
    std::ofstream(binary) << std::string("\0\xff[map\0]\ntiles", 14);
    EXPECT_FALSE(Settings::Load(binary).Get("map", "tiles"));
    // A FIFO in the file's place returns at once instead of waiting for a writer.
    const std::string fifo = dir_ + "/fifo.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Settings::Load(fifo).Get("map", "tiles"));
    // A folder in the way of the file: saving says so and loses nothing.
    ASSERT_EQ(::mkdir((dir_ + "/taken").c_str(), 0700), 0);
    EXPECT_NE(Settings::Update(dir_ + "/taken", {{"map", "tiles", "none"}}), "");
    // A file far too large to be ours is left as it is.
    const std::string large = dir_ + "/large.conf";
    const std::string largeText = "[map]\ntiles = none\n" + std::string(300 * 1024, '#');
    std::ofstream(large) << largeText;
    EXPECT_NE(Settings::Update(large, {{"map", "tiles", "x"}}), "");
    struct stat info {};
    ASSERT_EQ(::stat(large.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, static_cast<off_t>(largeText.size()));
}

} // namespace
} // namespace vireo
