#pragma once
// What the viewer was asked to do on its command line:
//   vireo [FOLDER]      list FOLDER (default: the working folder)
//   vireo --tiles SOURCE [FOLDER]
//                       the map's tiles from SOURCE for this run
//   vireo --help        usage, exit 0
//   vireo --version     version, exit 0
// Options of the window system that Qt takes itself (-platform NAME,
// -display NAME, ...) are let through so they still reach Qt; nothing else
// does (a folder named "-reverse" after "--" is a folder only).

#include <optional>
#include <string>
#include <vector>

namespace vireo {

struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string folder;  // as given, bytes untouched; empty: the working folder
    std::string message; // for UsageError: one line naming the problem
    // Qt's own options as given, with their values: all Qt gets after the
    // program's name.
    std::vector<std::string> qtOptions;
    // --tiles SOURCE: the map's tile source for this run, over the settings
    // file's (checked when the map is made, not here).
    std::optional<std::string> tiles;
};

// args: the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText(const std::string& program);

// "" when folder can be opened and listed, else one line naming it and why.
std::string CheckStartFolder(const std::string& folder);

} // namespace vireo
