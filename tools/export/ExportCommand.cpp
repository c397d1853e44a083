/*
 * Turns vireo-export's command-line arguments into one of four results: a help request, a usage
 * problem carrying its message, a clip request or a track export request. ParseExportCommand walks
 * the arguments once. It takes each option's value either from the next argument or from after an
 * equals sign, and collects everything else as side-log paths. The helpers in the anonymous
 * namespace check the number texts and the output name's extension. Checks that involve several
 * options run only after the walk, so their order decides which message a command with several
 * problems gets.
 */
#include "ExportCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vireo {

// The help text; the option names, the format names and the --clip START,END form it shows are the
// ones ParseExportCommand accepts.
const std::string_view ExportUsage =
    "usage: vireo-export [--seconds N[,N...]] [--format csv|gpx|kml] [--output FILE] SIDE_LOG...\n"
    "       vireo-export --clip START,END [--share] [--seconds N[,N...]] [--output FOLDER] "
    "SIDE_LOG...\n"
    "\n"
    "Reads a recorder's side logs (NNNNNNNN.txt) and writes their track to standard output.\n"
    "Several logs (the recordings of a drive, in order) become one file: a GPX track with a\n"
    "segment per log, a KML document with a line per log, or CSV rows led by a recording column.\n"
    "  --seconds N   length of the video in whole seconds (default: GPS records - 1);\n"
    "                with several logs one length per log, separated by commas\n"
    "  --format F    csv, gpx (GPX 1.1 track) or kml (KML 2.2 line); default: the output\n"
    "                file's extension, else csv\n"
    "  --output FILE write FILE (through a temporary file and a rename) instead of standard\n"
    "                output\n"
    "\n"
    "With --clip the logs are the recordings of a drive, in order, each beside its video\n"
    "(NNNNNNNN.ASF), and the seconds START to END of that drive become a folder to hand over:\n"
    "clip.mkv (video and sound copied, not encoded again, from the key frame at or before\n"
    "START), track.gpx and track.csv (the range's seconds), moment.png (the frame at START)\n"
    "and manifest.txt (sources, range and SHA-256 checksums; sha256sum -c manifest.txt checks\n"
    "the folder). The folder's path is printed.\n"
    "  --clip S,E    the range in seconds of the drive, decimals allowed\n"
    "  --share       clip-share.mp4 as well: H.264 and AAC with the date, time, speed and\n"
    "                position drawn in, for browsers and phones\n"
    "  --output DIR  the folder to make (it must not exist yet); default: a new folder in\n"
    "                $XDG_VIDEOS_DIR/Vireo (~/Videos/Vireo) named after the first recording\n"
    "                and the start (12110930-01m05s)\n"
    "  --seconds N   the recordings' lengths; default: read from the videos\n";

namespace {

std::optional<long long> WholeNumber(std::string_view text) {
    // At most nine digits keeps the value below 1e9, so std::stoll cannot overflow; signs, spaces
    // and an empty text are refused.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(std::string(text));
}

// One length per log: "60" or "60,75,60".
std::optional<std::vector<long long>> WholeNumbers(std::string_view text) {
    std::vector<long long> numbers;
    // An empty piece, as in "60,,75" or a trailing comma, makes WholeNumber fail and the whole
    // list is refused; "60,75" gives {60, 75}.
    while (true) {
        const std::size_t comma = text.find(',');
        const auto number = WholeNumber(text.substr(0, comma));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        if (comma == std::string_view::npos)
            return numbers;
        text.remove_prefix(comma + 1);
    }
}

// "65" or "65.25": digits, at most one point with digits after it.
std::optional<double> Seconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    // The part before the point needs at least one digit, so ".5" is refused; a point needs one to
    // six digits after it, so "65." is refused.
    if (!WholeNumber(whole))
        return std::nullopt;
    if (dot != std::string_view::npos) {
        const std::string_view part = text.substr(dot + 1);
        if (part.empty() || part.size() > 6 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    // The text has been checked piece by piece, so strtod reads all of it: "65.25" gives 65.25.
    return std::strtod(std::string(text).c_str(), nullptr);
}

// The format a file name's extension asks for, if any.
std::optional<std::string> FormatOfName(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    // A slash after the last point means the point belongs to a folder name, as in "out.d/track",
    // which has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    // Case is ignored, so "TRACK.GPX" asks for gpx.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "csv" || ext == "gpx" || ext == "kml")
        return ext;
    return std::nullopt;
}

} // namespace

ExportCommand ParseExportCommand(std::span<const std::string_view> arguments) {
    std::optional<std::vector<long long>> seconds;
    std::optional<std::string> format;
    std::optional<std::string> output;
    std::optional<std::pair<double, double>> clip;
    bool share = false;
    std::vector<std::string> paths;
    bool optionsDone = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        // Once "--" has been seen, and for a lone "-", the argument is a path even though it
        // starts with a dash.
        if (optionsDone || arg == "-" || !arg.starts_with("-")) {
            paths.emplace_back(arg);
            continue;
        }
        auto value = [&](std::string_view option) -> std::optional<std::string_view> {
            if (arg == option) {
                if (i + 1 >= arguments.size())
                    return std::nullopt;
                return arguments[++i];
            }
            // Reached only for the "--option=" forms, since each branch calls value only after
            // matching the bare name or that prefix; "--seconds=" with nothing after gives an
            // empty text, which the number check then refuses.
            return arg.substr(option.size() + 1); // "--option=value"
        };
        if (arg == "--help" || arg == "-h")
            return ExportHelp{};
        if (arg == "--seconds" || arg.starts_with("--seconds=")) {
            const auto text = value("--seconds");
            if (!text)
                return ExportUsageProblem{"--seconds needs a number"};
            seconds = WholeNumbers(*text);
            if (!seconds)
                return ExportUsageProblem{"--seconds takes a whole number of seconds, 0 or more"};
        } else if (arg == "--format" || arg.starts_with("--format=")) {
            const auto text = value("--format");
            if (!text || (*text != "csv" && *text != "gpx" && *text != "kml"))
                return ExportUsageProblem{"--format takes csv, gpx or kml"};
            format = *text;
        } else if (arg == "--output" || arg.starts_with("--output=") || arg == "-o") {
            const auto text = arg == "-o" ? value("-o") : value("--output");
            if (!text || text->empty())
                return ExportUsageProblem{"--output needs a file name"};
            output = std::string(*text);
        } else if (arg == "--clip" || arg.starts_with("--clip=")) {
            const auto text = value("--clip");
            const std::size_t comma = text ? text->find(',') : std::string_view::npos;
            const auto start = text && comma != std::string_view::npos
                                   ? Seconds(text->substr(0, comma))
                                   : std::nullopt;
            const auto end = start ? Seconds(text->substr(comma + 1)) : std::nullopt;
            // end is only set when start is, so this also covers a missing value, a missing comma
            // or a bad start; "5,5" fails because END must be after START.
            if (!end || *end <= *start)
                return ExportUsageProblem{
                    "--clip takes START,END in seconds of the drive, END after START"};
            clip = std::make_pair(*start, *end);
        } else if (arg == "--share") {
            share = true;
        } else if (arg == "--") {
            optionsDone = true;
        } else {
            return ExportUsageProblem{"unknown option " + std::string(arg)};
        }
    }
    if (paths.empty())
        return ExportUsageProblem{"no side log given"};
    // Lengths pair with logs by position, so "--seconds 60,75" needs exactly two side logs.
    if (seconds && seconds->size() != paths.size())
        return ExportUsageProblem{"--seconds takes one length per side log"};
    if (clip) {
        if (format)
            return ExportUsageProblem{"--format does not go with --clip"};
        return ClipExportRequest{clip->first, clip->second, seconds, output, share, paths};
    }
    if (share)
        return ExportUsageProblem{"--share goes with --clip"};
    if (!format)
        format = output ? FormatOfName(*output).value_or("csv") : "csv";
    return TrackExportRequest{seconds, *format, output, paths};
}

} // namespace vireo
