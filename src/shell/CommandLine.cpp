/*
 * Parses the arguments after the program's name into one CommandLine, writes the usage text, and
 * checks that a start folder can be listed. Parsing is a single pass that returns at the first
 * help, version or error. Qt's own options go to qtOptions with their values, --tiles is taken in
 * either spelling, and at most one folder is kept. Arguments that do not start with '-' are read
 * as the folder, as is every argument after "--".
 */
#include "shell/CommandLine.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// Qt's own options: these take a value...
constexpr std::array<std::string_view, 10> QtOptionsWithValue{
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-display",       "-style",  "-stylesheet"};
// ...and these do not.
constexpr std::array<std::string_view, 3> QtFlags{"-reverse", "-widgetcount", "-nograb"};

// Exact matches only, so "-platform=xcb" matches nothing here and ends up as an unknown option.
template <std::size_t N>
bool OneOf(std::string_view arg, const std::array<std::string_view, N>& list) {
    for (std::string_view o : list)
        if (arg == o)
            return true;
    return false;
}

// Starts from a fresh CommandLine, so an error carries no folder, tiles or Qt options parsed
// before it.
CommandLine Error(std::string message) {
    CommandLine c;
    c.action = CommandLine::Action::UsageError;
    c.message = std::move(message);
    return c;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    bool folderSeen = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or an empty argument is too short to be an option and becomes the folder; an
        // empty folder means the working folder.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--help" || arg == "-h") {
                c.action = CommandLine::Action::Help;
                return c;
            } else if (arg == "--version" || arg == "-v") {
                c.action = CommandLine::Action::Version;
                return c;
            } else if (arg == "--tiles") {
                // A --tiles given last has no value; otherwise the next argument is taken whatever
                // it looks like, so "--tiles --help" sets the tile source to "--help".
                if (i + 1 == args.size())
                    return Error("option --tiles needs a value");
                c.tiles = args[++i];
            } else if (arg.rfind("--tiles=", 0) == 0) {
                // Everything after the 8 characters of "--tiles=" is kept, which may be empty; a
                // later --tiles overrides an earlier one.
                c.tiles = arg.substr(8);
            } else if (OneOf(arg, QtOptionsWithValue)) {
                // The value is checked for presence only; the option and its value are then added
                // as two entries in order, so the list can be passed on as it stands.
                if (i + 1 == args.size())
                    return Error("option " + arg + " needs a value");
                c.qtOptions.push_back(arg);
                c.qtOptions.push_back(args[++i]);
            } else if (OneOf(arg, QtFlags) || arg.rfind("-qmljsdebugger=", 0) == 0) {
                c.qtOptions.push_back(arg); // Qt's, not ours
            } else {
                return Error("unknown option " + arg);
            }
            // Skips the folder handling below: an option, or "--" itself, never counts as the
            // folder.
            continue;
        }
        // A second folder is an error even when it comes after "--".
        if (folderSeen)
            return Error("more than one folder given");
        folderSeen = true;
        c.folder = arg;
    }
    return c;
}

std::string UsageText(const std::string& program) {
    // The help text is fixed; only the program name given by the caller varies.
    return "Usage: " + program +
           " [--tiles SOURCE] [FOLDER]\n"
           "Shows the recordings of a car video recorder: the videos (NNNNNNNN.ASF)\n"
           "of FOLDER, or of the working folder, with their GPS side logs\n"
           "(NNNNNNNN.txt): speed chart, route map and read-out while a video plays.\n"
           "\n"
           "Options:\n"
           "  --tiles SOURCE  the street map under the route, for this run:\n"
           "                  an http(s) tile URL with {z}, {x} and {y}, an MBTiles\n"
           "                  file, a folder of Z/X/Y.png tiles, or \"none\" for the\n"
           "                  plain ground. Without it: \"tiles\" in the [map] group of\n"
           "                  ~/.config/vireo/vireo.conf, else the OpenStreetMap tiles\n"
           "                  (https://tile.openstreetmap.org, kept in ~/.cache/vireo).\n"
           "  -h, --help      show this help and exit\n"
           "  -v, --version   show the version and exit\n"
           "\n"
           "Keys while the window has the focus:\n"
           "  Space           play or pause\n"
           "  Left, Right     5 seconds back or forward\n"
           "  Home            back to the start\n"
           "  9, 0            volume down or up\n"
           "  M               sound off or on\n"
           "  F               full screen or back (also a double-click on the video)\n"
           "  Esc             back from full screen; else cancel the clip's export\n"
           "  C               play on into the next recording of the drive without\n"
           "                  a seam, or not\n"
           "  N, P            the next or the previous recording of the list\n"
           "  E, Shift+E      the next or the previous G-sensor event, on through the drive\n"
           "  S               save the frame on screen in ~/Pictures/Vireo\n"
           "  I, O            the clip's start or end at the position (anywhere in\n"
           "                  the drive); Shift+I clears them\n"
           "  X               export the clip (without I and O: 20 s before the\n"
           "                  position to 10 s after) into ~/Videos/Vireo: clip.mkv,\n"
           "                  track.gpx, track.csv, moment.png, manifest.txt\n"
           "  Shift+X         export it to share: clip-share.mp4 (H.264/AAC with\n"
           "                  time, speed and place drawn in)\n"
           "                  Also \"Export clip…\" and \"Export clip to share…\" in the\n"
           "                  menu of the position bar or the video.\n"
           "  ], [            double or halve the speed; Backspace: normal speed\n"
           "  ., ,            one frame on or back (while paused)\n"
           "At the end of a recording the player rests on its first frame; Play or\n"
           "Space plays it again from the start.\n"
           "The drive strip under the position bar shows the loaded recording's whole\n"
           "drive (each recording a segment, the G-sensor events in red); hover for the\n"
           "time of day, click or drag to seek anywhere in the drive.\n"
           "A click on the route on the map goes to the second nearest the click, in\n"
           "whichever recording of the drive it lies.\n"
           "\n"
           "Settings: ~/.config/vireo/vireo.conf ($XDG_CONFIG_HOME/vireo/vireo.conf)\n"
           "  [map]       tiles, attribution, cache_mb\n"
           "  [playback]  continue, volume, mute\n"
           "  [export]    folder (where the last export went)\n"
           "  [events]    event_g (the change in g that makes a G-sensor event)\n"
           "  # or ; after a blank starts a comment; a value in \"double quotes\" keeps one.\n"
           "  A change made in the window rewrites only its own key's line.\n";
}

// Each failure gives the same "cannot open folder" prefix followed by the system's text for the
// error. errno is read right after the call that failed, before anything else can change it.
std::string CheckStartFolder(const std::string& folder) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (::stat(folder.c_str(), &st) != 0)
        return "cannot open folder " + folder + ": " + std::strerror(errno);
    // Something that exists but is not a folder is reported with ENOTDIR's text.
    if (!S_ISDIR(st.st_mode))
        return "cannot open folder " + folder + ": " + std::strerror(ENOTDIR);
    // Listing needs read, entering it needs search permission.
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        return "cannot open folder " + folder + ": " + std::strerror(errno);
    return {};
}

} // namespace vireo
