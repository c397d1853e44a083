#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

using Action = CommandLine::Action;

struct Case {
    std::vector<std::string> args;
    Action action;
    std::string folder;
    std::vector<std::string> qt = {}; // what reaches Qt after the program's name
};

TEST(CommandLineTest, ReadsTheFolderAndTheOptions) {
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"/media/card/DCIM"}, Action::Run, "/media/card/DCIM"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"card", "--help"}, Action::Help, "card"},
        {{"--version"}, Action::Version, ""},
        // Qt's own options pass, with their values, and reach Qt.
        {{"-platform", "offscreen", "card"}, Action::Run, "card", {"-platform", "offscreen"}},
        {{"card", "-display", ":1", "-reverse"},
         Action::Run,
         "card",
         {"-display", ":1", "-reverse"}},
        {{"-qmljsdebugger=port:1"}, Action::Run, "", {"-qmljsdebugger=port:1"}},
        // After "--" a name that looks like an option is a folder, and only
        // a folder: Qt never sees it (a card's folder "-reverse" would
        // mirror the window).
        {{"--", "-odd"}, Action::Run, "-odd"},
        {{"--", "-reverse"}, Action::Run, "-reverse"},
        {{"-nograb", "--", "-platform"}, Action::Run, "-platform", {"-nograb"}},
        // A plain folder is no option of Qt's either.
        {{"-style", "fusion", "card"}, Action::Run, "card", {"-style", "fusion"}},
        // Names are bytes: a Latin-1 name is kept as it is.
        {{"\xe9t\xe9"}, Action::Run, "\xe9t\xe9"},
        {{"--frobnicate"}, Action::UsageError, ""},
        {{"one", "two"}, Action::UsageError, ""},
        {{"-platform"}, Action::UsageError, ""},
    };
    for (const Case& c : cases) {
        const CommandLine got = ParseCommandLine(c.args);
        std::string shown = c.args.empty() ? "(none)" : "";
        for (const std::string& a : c.args)
            shown += a + " ";
        EXPECT_EQ(got.action, c.action) << shown;
        EXPECT_EQ(got.folder, c.folder) << shown;
        if (c.action == Action::UsageError) {
            EXPECT_FALSE(got.message.empty()) << shown;
        } else {
            EXPECT_EQ(got.qtOptions, c.qt) << shown;
        }
    }
}

// --tiles takes the next argument whatever it looks like (a URL template,
// "none", a path); the folder is still the one free argument.
TEST(CommandLineTest, TilesNameTheMapsSourceForTheRun) {
    const struct {
        std::vector<std::string> args;
        Action action;
        std::optional<std::string> tiles;
        std::string folder;
    } cases[] = {
        {{"card"}, Action::Run, std::nullopt, "card"},
        {{"--tiles", "none"}, Action::Run, "none", ""},
        {{"--tiles", "https://t.example/{z}/{x}/{y}.png", "card"},
         Action::Run,
         "https://t.example/{z}/{x}/{y}.png",
         "card"},
        {{"card", "--tiles", "/maps/a.mbtiles"}, Action::Run, "/maps/a.mbtiles", "card"},
        {{"--tiles=/maps/z"}, Action::Run, "/maps/z", ""},
        {{"--tiles", "-odd"}, Action::Run, "-odd", ""},
        {{"--tiles", "a", "--tiles", "b"}, Action::Run, "b", ""},
        {{"--tiles"}, Action::UsageError, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const CommandLine got = ParseCommandLine(c.args);
        const std::string shown = c.args.front();
        EXPECT_EQ(got.action, c.action) << shown;
        if (c.action == Action::Run) {
            EXPECT_EQ(got.tiles, c.tiles) << shown;
            EXPECT_EQ(got.folder, c.folder) << shown;
        }
    }
    EXPECT_NE(UsageText("vireo").find("--tiles SOURCE"), std::string::npos);
}

TEST(CommandLineTest, AStartFolderMustExistAndBeListable) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vireo-cl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "card");
    std::ofstream(dir / "plain.txt") << "x";

    EXPECT_EQ(CheckStartFolder((dir / "card").string()), "");

    const std::string missing = (dir / "gone").string();
    const std::string why = CheckStartFolder(missing);
    EXPECT_NE(why.find(missing), std::string::npos) << why;
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;

    EXPECT_NE(CheckStartFolder((dir / "plain.txt").string()).find("Not a directory"),
              std::string::npos);

    // Permissions do not hold root back; only a normal user sees this case.
    if (::geteuid() != 0) {
        ::chmod((dir / "card").c_str(), 0);
        EXPECT_NE(CheckStartFolder((dir / "card").string()).find("Permission denied"),
                  std::string::npos);
        ::chmod((dir / "card").c_str(), 0755);
    }
    std::filesystem::remove_all(dir);
}

TEST(CommandLineTest, TheHelpListsEveryKey) {
    const std::string help = UsageText("vireo");
    for (const char* key :
         {"  Space ",  "  Left, Right ", "  Home ", "  9, 0 ",       "  M ",     "  F ",
          "  Esc ",    "  C ",           "  N, P ", "  E, Shift+E ", "  S ",     "  ], [ ",
          "Backspace", "  ., , ",        "[map]",   "[playback]",    "[events]", "continue",
          "event_g",   "cache_mb",       "[export]"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
    // The clip's keys and its menu entries.
    for (const char* clip : {"  I, O ", "Shift+I", "  X ", "  Shift+X ", "Export clip\u2026",
                             "Export clip to share\u2026"})
        EXPECT_NE(help.find(clip), std::string::npos) << clip;
}

} // namespace
} // namespace vireo
