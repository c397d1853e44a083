/*
 * Text helpers for a saved frame: the folder comes from the environment or the user-dirs text, the
 * name from the recording and position, the path from the first unused number, and the texts from
 * the track store's slot for that whole second. File existence is asked through the caller's
 * callback.
 */
#include "playback/FrameSnapshot.h"

#include <cmath>
#include <cstdio>

namespace vireo {

namespace {

// Only what a side log may sensibly hold: printable ASCII, at most 32 characters.
std::string Clean(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Bytes outside the printable range are dropped whether char is signed or not; past 32
        // kept characters the rest is skipped, so "12\t34" gives "1234".
        if (c < 0x20 || c > 0x7e || out.size() >= 32)
            continue;
        out += c;
    }
    return out;
}

bool SixDigits(std::string_view text) {
    // Only the first six characters are checked; longer text still passes.
    if (text.size() < 6)
        return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

std::string UserDirsPictures(std::string_view text, const std::string& home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Only the first line starting exactly with the key counts; if it lacks its closing quote,
        // the whole text gives "".
        if (line.substr(0, kKey.size()) != kKey)
            continue;
        line.remove_prefix(kKey.size());
        const auto quote = line.find('"');
        if (quote == std::string_view::npos)
            return {};
        line = line.substr(0, quote);
        // "$HOME/Pictures" with home "/home/u" gives "/home/u/Pictures"; any other value must be
        // absolute.
        if (line.substr(0, 5) == "$HOME")
            return home + std::string(line.substr(5));
        return line.size() > 0 && line[0] == '/' ? std::string(line) : std::string();
    }
    return {};
}

} // namespace

std::string SnapshotFolder(const char* xdgPicturesDir, const char* home,
                           std::string_view userDirsText) {
    // The environment value counts only when absolute; a missing or relative home gives "".
    if (xdgPicturesDir != nullptr && xdgPicturesDir[0] == '/')
        return std::string(xdgPicturesDir) + "/Vireo";
    if (home == nullptr || home[0] != '/')
        return {};
    const std::string homeText = home;
    // A user-dirs entry that names the home folder itself is the desktop's
    // way of switching the folder off; the default then.
    if (std::string fromFile = UserDirsPictures(userDirsText, homeText);
        !fromFile.empty() && fromFile != homeText && fromFile != homeText + "/")
        return fromFile + "/Vireo";
    return homeText + "/Pictures/Vireo";
}

std::string SnapshotBaseName(std::string_view recordingBase, double seconds) {
    // Negative, infinite or NaN seconds count as 0; 3725 seconds gives "1h02m05s" and 65 gives
    // "01m05s".
    const long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    char position[32];
    if (total >= 3600)
        std::snprintf(position, sizeof position, "%ldh%02ldm%02lds", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(position, sizeof position, "%02ldm%02lds", total / 60, total % 60);
    std::string base;
    // A slash would add a folder level, so slash and NUL both become '_'.
    for (char c : recordingBase)
        base += (c == '/' || c == '\0') ? '_' : c;
    return base + "-" + position;
}

std::string FreeSnapshotPath(const std::string& folder, const std::string& base,
                             const std::function<bool(const std::string&)>& exists) {
    for (int n = 1; n <= 999; ++n) {
        const std::string path =
            folder + "/" + base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".png";
        if (!exists(path))
            return path;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>>
SnapshotTexts(const TrackStore& track, std::string_view recordingName, double seconds) {
    std::vector<std::pair<std::string, std::string>> texts;
    texts.emplace_back("Title", Clean(recordingName));
    const long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    char position[32];
    // Minutes are not wrapped here: 3725 seconds reads "62:05".
    std::snprintf(position, sizeof position, "%02ld:%02ld", total / 60, total % 60);
    texts.emplace_back("Position", position);
    // Seconds past 3000, or without a GPS record, give title and position only.
    if (total > 3000 || total >= track.GpsCount)
        return texts;
    const auto slot = static_cast<std::size_t>(total);
    const std::string& date = track.GpsDate[slot];
    const std::string& time = track.GpsTime[slot];
    if (SixDigits(date) && SixDigits(time)) {
        // ddmmyy and hhmmss of the receiver: UTC.
        char when[40];
        // The ddmmyy date is turned around after a "20": characters 4–5 are the year, 2–3 the
        // month, 0–1 the day.
        std::snprintf(when, sizeof when, "20%c%c-%c%c-%c%c %c%c:%c%c:%c%c UTC", date[4], date[5],
                      date[2], date[3], date[0], date[1], time[0], time[1], time[2], time[3],
                      time[4], time[5]);
        texts.emplace_back("Creation Time", when);
    }
    // Both coordinates reading zero means no fix; if either differs, both are kept.
    if (track.GpsLat[slot] != "0.000000" || track.GpsLon[slot] != "0.000000") {
        texts.emplace_back("Latitude", Clean(track.GpsLat[slot]));
        texts.emplace_back("Longitude", Clean(track.GpsLon[slot]));
    }
    if (!track.GpsSpeed[slot].empty())
        texts.emplace_back("Speed", Clean(track.GpsSpeed[slot]) + " km/h");
    if (!track.GpsCourse[slot].empty())
        texts.emplace_back("Heading", Clean(track.GpsCourse[slot]));
    return texts;
}

} // namespace vireo
