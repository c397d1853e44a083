// The user's folders and the names of what the program keeps there.
#include "base/UserFolders.h"

#include <gtest/gtest.h>

#include <set>

namespace vireo {
namespace {

// UserFolder takes the entry name, the environment value, HOME, the desktop's user-dirs text and a
// default subfolder. An absolute environment value wins. Otherwise the entry's quoted line is used
// when it is absolute, or starts with $HOME and names more than home itself. Anything else, a
// relative or unterminated value included, gives HOME plus the default, and with neither HOME nor
// an environment value the result is empty.
TEST(UserFoldersTest, TheVideosFolderFollowsTheDesktopsChoice) {
    struct Case {
        const char* env;
        const char* home;
        const char* userDirs;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/films", "/home/u", "", "/data/films"},
        {nullptr, "/home/u", "", "/home/u/Videos"},
        {nullptr, "/home/u", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/home/u/Filme"},
        {nullptr, "/home/u", "# x\nXDG_PICTURES_DIR=\"/p\"\nXDG_VIDEOS_DIR=\"/srv/v\"\n", "/srv/v"},
        // Another folder's line is not the videos folder's.
        {nullptr, "/home/u", "XDG_PICTURES_DIR=\"/srv/p\"\n", "/home/u/Videos"},
        // The desktop's way of saying "no videos folder": home itself.
        {nullptr, "/home/u", "XDG_VIDEOS_DIR=\"$HOME/\"\n", "/home/u/Videos"},
        {nullptr, "/home/u", "XDG_VIDEOS_DIR=\"relative\"\n", "/home/u/Videos"},
        {nullptr, "/home/u", "XDG_VIDEOS_DIR=\"/unterminated\n", "/home/u/Videos"},
        {"relative", "/home/u", "", "/home/u/Videos"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserFolder("XDG_VIDEOS_DIR", c.env, c.home, c.userDirs, "Videos"), c.expected)
            << c.userDirs;
}

// PositionName drops the fraction (65.7 s becomes 01m05s), adds hours from 3600 s, shows negative
// times as zero and turns slashes into underscores. FreeNumberedPath tries the plain name, then
// -2, -3 and so on before the extension. It gives an empty path when the existence check answers
// yes to everything.
TEST(UserFoldersTest, NamesSayRecordingAndPositionAndAreNumberedWhenTaken) {
    EXPECT_EQ(PositionName("12110930", 65.7), "12110930-01m05s");
    EXPECT_EQ(PositionName("12110930", 0), "12110930-00m00s");
    EXPECT_EQ(PositionName("12110930", 3725), "12110930-1h02m05s");
    EXPECT_EQ(PositionName("../x/y", -4), ".._x_y-00m00s");
    std::set<std::string> taken = {"/v/a", "/v/a-2", "/p/b.png"};
    const auto exists = [&](const std::string& path) { return taken.count(path) > 0; };
    EXPECT_EQ(FreeNumberedPath("/v", "a", "", exists), "/v/a-3");
    EXPECT_EQ(FreeNumberedPath("/p", "b", ".png", exists), "/p/b-2.png");
    EXPECT_EQ(FreeNumberedPath("/p", "a", ".png", exists), "/p/a.png");
    EXPECT_EQ(FreeNumberedPath("/p", "a", "", [](const std::string&) { return true; }), "");
}

} // namespace
} // namespace vireo
