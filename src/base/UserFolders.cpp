/*
 * Finds the user's desktop folders and free file names in them. UserFolder tries, in order, an
 * absolute environment value, the key's line in the user-dirs text that ReadUserDirsText returned,
 * then home plus the fallback, and UserVideosFolder feeds it this process's environment.
 * PositionName and FreeNumberedPath then build a file name in such a folder: the recording's base
 * with its position, numbered past whatever the `exists` callback reports as taken.
 */
#include "base/UserFolders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vireo {

namespace {

// Only the first line that begins exactly with key=" counts, so a later line for the same key is
// never read. An unclosed quote, or a value neither starting with $HOME nor absolute, gives "".
// With home "/home/u", "$HOME/Videos" becomes "/home/u/Videos".
std::string FromUserDirs(std::string_view key, std::string_view text, const std::string& home) {
    const std::string prefix = std::string(key) + "=\"";
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.substr(0, prefix.size()) != prefix)
            continue;
        line.remove_prefix(prefix.size());
        const auto quote = line.find('"');
        if (quote == std::string_view::npos)
            return {};
        line = line.substr(0, quote);
        if (line.substr(0, 5) == "$HOME")
            return home + std::string(line.substr(5));
        return !line.empty() && line[0] == '/' ? std::string(line) : std::string();
    }
    return {};
}

} // namespace

std::string ReadUserDirsText(const char* xdgConfigHome, const char* home) {
    std::string path;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        path = std::string(xdgConfigHome) + "/user-dirs.dirs";
    else if (home != nullptr && home[0] == '/')
        path = std::string(home) + "/.config/user-dirs.dirs";
    if (path.empty())
        return {};
    // A file that cannot be opened reads nothing, so gcount is 0 and the text is ""; a longer file
    // is cut at 64 KiB.
    std::ifstream in(path, std::ios::binary);
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string UserFolder(std::string_view key, const char* fromEnvironment, const char* home,
                       std::string_view userDirsText, std::string_view fallback) {
    if (fromEnvironment != nullptr && fromEnvironment[0] == '/')
        return fromEnvironment;
    if (home == nullptr || home[0] != '/')
        return {};
    const std::string homeText = home;
    // A value equal to home, with or without a trailing slash, falls through to the fallback.
    if (std::string fromFile = FromUserDirs(key, userDirsText, homeText);
        !fromFile.empty() && fromFile != homeText && fromFile != homeText + "/")
        return fromFile;
    return homeText + "/" + std::string(fallback);
}

std::string UserVideosFolder() {
    const char* home = std::getenv("HOME");
    return UserFolder("XDG_VIDEOS_DIR", std::getenv("XDG_VIDEOS_DIR"), home,
                      ReadUserDirsText(std::getenv("XDG_CONFIG_HOME"), home), "Videos");
}

std::string PositionName(std::string_view recordingBase, double seconds) {
    // Fractions are dropped, and NaN, infinite or negative seconds give 0. For example, 3725.9
    // becomes 3725, which prints as "1h02m05s", while 65 prints as "01m05s".
    const long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    char position[32];
    if (total >= 3600)
        std::snprintf(position, sizeof position, "%ldh%02ldm%02lds", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(position, sizeof position, "%02ldm%02lds", total / 60, total % 60);
    std::string base;
    for (const char c : recordingBase)
        base += (c == '/' || c == '\0') ? '_' : c;
    return base + "-" + position;
}

std::string FreeNumberedPath(const std::string& folder, const std::string& base,
                             std::string_view extension,
                             const std::function<bool(const std::string&)>& exists) {
    // Candidates are tried as base, base-2, up to base-999, and the first one `exists` rejects is
    // returned.
    for (int n = 1; n <= 999; ++n) {
        const std::string path = folder + "/" + base +
                                 (n == 1 ? std::string() : "-" + std::to_string(n)) +
                                 std::string(extension);
        if (!exists(path))
            return path;
    }
    return {};
}

} // namespace vireo
