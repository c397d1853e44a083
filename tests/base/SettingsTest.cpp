#include "base/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

TEST(SettingsTest, PathFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(Settings::PathFor("/x/cfg", "/home/u"), "/x/cfg/vireo/vireo.conf");
    EXPECT_EQ(Settings::PathFor(nullptr, "/home/u"), "/home/u/.config/vireo/vireo.conf");
    // A relative XDG_CONFIG_HOME is to be ignored.
    EXPECT_EQ(Settings::PathFor("cfg", "/home/u"), "/home/u/.config/vireo/vireo.conf");
    EXPECT_EQ(Settings::PathFor("", nullptr), "");
}

TEST(SettingsTest, ReadsGroupsKeysAndSkipsWhatItCannotRead) {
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

TEST_F(SettingsFileTest, SavedChoicesComeBackAndOtherKeysStay) {
    const std::string path = dir_ + "/cfg/vireo/vireo.conf";
    Settings s = Settings::Parse("[map]\ntiles = none\nattribution = Me\n");
    s.SetFlag("playback", "continue", true);
    s.Set("map", "tiles", "/a b/c.mbtiles\n[evil]");
    ASSERT_EQ(s.Save(path), "");
    const Settings back = Settings::Load(path);
    EXPECT_EQ(back.String("map", "tiles", ""), "/a b/c.mbtiles[evil]");
    EXPECT_EQ(back.String("map", "attribution", ""), "Me");
    EXPECT_TRUE(back.Flag("playback", "continue", false));
    EXPECT_FALSE(back.Get("evil", "tiles"));
    struct stat info {};
    ASSERT_EQ(::stat((dir_ + "/cfg/vireo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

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
    Settings s;
    s.Set("map", "tiles", "none");
    EXPECT_NE(s.Save(dir_ + "/taken"), "");
}

} // namespace
} // namespace vireo
