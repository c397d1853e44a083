#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

using Action = CommandLine::Action;

struct Case {
    std::vector<std::string> args;
    Action action;
    std::string folder;
};

TEST(CommandLineTest, ReadsTheFolderAndTheOptions) {
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"/media/card/DCIM"}, Action::Run, "/media/card/DCIM"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"card", "--help"}, Action::Help, "card"},
        {{"--version"}, Action::Version, ""},
        // Qt's own options pass, with their values.
        {{"-platform", "offscreen", "card"}, Action::Run, "card"},
        {{"card", "-display", ":1", "-reverse"}, Action::Run, "card"},
        // After "--" a name that looks like an option is a folder.
        {{"--", "-odd"}, Action::Run, "-odd"},
        // Names are bytes: a Latin-1 name is kept as it is.
        {{"\xe9t\xe9"}, Action::Run, "\xe9t\xe9"},
        {{"--frobnicate"}, Action::UsageError, ""},
        {{"one", "two"}, Action::UsageError, ""},
        {{"-platform"}, Action::UsageError, ""},
    };
    for (const Case& c : cases) {
        const CommandLine got = ParseCommandLine(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(got.action, c.action) << shown;
        EXPECT_EQ(got.folder, c.folder) << shown;
        if (c.action == Action::UsageError) {
            EXPECT_FALSE(got.message.empty()) << shown;
        }
    }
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
         {"  Space ", "  Left, Right ", "  Home ", "  9, 0 ", "  M ", "  F ", "  Esc "})
        EXPECT_NE(help.find(key), std::string::npos) << key;
}

} // namespace
} // namespace vireo
