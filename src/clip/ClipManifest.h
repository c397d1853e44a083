#pragma once
// manifest.txt: what a clip's folder holds and where it comes from, in the
// form `sha256sum -c manifest.txt` checks. The description is a block of
// lines beginning with "#", which sha256sum passes over (even with
// --strict); then one line per file of the folder: its SHA-256, two
// spaces, its name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vireo {

struct ManifestSource {
    std::string Name; // "12110930.ASF"
    std::uint64_t Size = 0;
    std::string Sha256;  // "" when it could not be read
    std::string Problem; // why not
};

struct ManifestFile {
    std::string Name; // a file of the folder, "clip.mkv"
    std::string Sha256;
};

struct ManifestFacts {
    std::string Title;                   // the folder's name
    std::string Program;                 // "vireo 2.10"
    std::string Asked;                   // the range asked for, as a line of text
    std::string Held;                    // what the clip file holds ("" when there is none)
    std::string HeldFile;                // "clip.mkv" or "clip-share.mp4"
    std::optional<std::string> GpsStart; // "2026-12-11T09:31:05Z"
    std::optional<std::string> GpsEnd;
    std::vector<std::string> Missing; // one line each
    std::vector<ManifestSource> Sources;
    std::vector<ManifestFile> Files;
};

std::string ManifestText(const ManifestFacts& facts);

// A text from the card or a file name made safe for one "#" line: only
// printable ASCII, anything else "_".
std::string ManifestLineText(const std::string& text);

// "01:05.000" (minutes may pass 59: "75:00.250"); hours are spelled out
// past 99 minutes ("1:40:00.000").
std::string ClipPositionText(double seconds);

} // namespace vireo
