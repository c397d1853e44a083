/*
 * Builds the text of manifest.txt from the gathered facts. Every descriptive line goes through
 * ManifestLineText and starts with "#", so that sha256sum skips it. Only the closing file lines
 * are left without "#", so those are the lines it checks. ClipPositionText formats a second count
 * for the manifest's range lines.
 */
#include "clip/ClipManifest.h"

#include <cmath>
#include <cstdio>

namespace vireo {

std::string ManifestLineText(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += (c >= 0x20 && c < 0x7f) ? c : '_';
    return out;
}

std::string ClipPositionText(double seconds) {
    // NaN, infinite or negative seconds print as zero; rounding happens before splitting, so
    // 59.9996 becomes 60000 ms and prints "01:00.000", not "00:59.1000".
    const long long ms = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1000.0) : 0;
    const long long whole = ms / 1000;
    char text[48];
    // 6000 seconds is 100 minutes: 6000 prints "1:40:00.000", while 5999.25 prints "99:59.250".
    if (whole >= 6000)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", whole / 3600, whole / 60 % 60,
                      whole % 60, ms % 1000);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", whole / 60, whole % 60, ms % 1000);
    return text;
}

std::string ManifestText(const ManifestFacts& facts) {
    std::string text;
    auto line = [&text](const std::string& content) {
        // An empty line is a bare "#" with no trailing space.
        text += content.empty() ? "#" : "# " + ManifestLineText(content);
        text += '\n';
    };
    line("Vireo clip " + facts.Title);
    line("Check the files of this folder with: sha256sum -c manifest.txt");
    line("");
    line("program: " + facts.Program);
    line("range asked: " + facts.Asked);
    if (!facts.Held.empty())
        line(facts.HeldFile + " holds: " + facts.Held);
    line("GPS time (UTC) at the start: " + facts.GpsStart.value_or("not in the log"));
    line("GPS time (UTC) at the end: " + facts.GpsEnd.value_or("not in the log"));
    if (facts.Missing.empty())
        line("missing: nothing");
    for (const std::string& missing : facts.Missing)
        line("missing: " + missing);
    line("");
    line("source recordings (name, size in bytes, SHA-256):");
    for (const ManifestSource& source : facts.Sources) {
        // An empty Sha256 marks a source that could not be read, so its Problem is shown instead
        // of a size.
        if (source.Sha256.empty())
            line(source.Name + "  not read: " + source.Problem);
        else
            line(source.Name + "  " + std::to_string(source.Size) + "  " + source.Sha256);
    }
    line("");
    line("files of this folder (SHA-256, name):");
    for (const ManifestFile& file : facts.Files)
        text += file.Sha256 + "  " + ManifestLineText(file.Name) + "\n";
    return text;
}

} // namespace vireo
