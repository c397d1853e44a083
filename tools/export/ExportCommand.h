#pragma once
// vireo-export's command line as a typed request: a track export (the side
// logs as CSV, GPX or KML), a clip of a drive (--clip), the help text, or
// what is wrong with the line. Only the words are read here; whether the
// files exist is the run's business.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vireo {

// --help or -h.
struct ExportHelp {
    bool operator==(const ExportHelp&) const = default;
};

// A line that cannot be run: the one-line reason (the usage follows it).
struct ExportUsageProblem {
    std::string Problem;
    bool operator==(const ExportUsageProblem&) const = default;
};

// The side logs' track as one file.
struct TrackExportRequest {
    std::optional<std::vector<long long>> Seconds; // one length per log
    std::string Format;                            // "csv", "gpx" or "kml"
    std::optional<std::string> Output;             // a file; standard output without
    std::vector<std::string> Logs;
    bool operator==(const TrackExportRequest&) const = default;
};

// A range of the drive the logs make (their videos beside them), as a
// clip's folder.
struct ClipExportRequest {
    double Start = 0; // seconds of the drive
    double End = 0;
    std::optional<std::vector<long long>> Seconds; // the recordings' lengths, else from the videos
    std::optional<std::string> Output;             // the folder to make; else under ~/Videos/Vireo
    bool Share = false;                            // clip-share.mp4 too
    std::vector<std::string> Logs;
    bool operator==(const ClipExportRequest&) const = default;
};

using ExportCommand =
    std::variant<ExportHelp, ExportUsageProblem, TrackExportRequest, ClipExportRequest>;

// The arguments after the program's name.
ExportCommand ParseExportCommand(std::span<const std::string_view> arguments);

// The usage text --help prints and a usage problem is followed by.
extern const std::string_view ExportUsage;

} // namespace vireo
