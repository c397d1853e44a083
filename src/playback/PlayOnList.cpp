/*
 * Lays a drive's recordings end to end as a concat list and writes it where the engine can read
 * it. The constructor keeps a running sum of lengths in starts_, which StartOf, EndOf and PlaceAt
 * use to turn list time into a recording and seconds into it. Text renders the entries,
 * PassingFilesFolder picks a private folder, and WritePlayOnList puts the text there.
 */
#include "playback/PlayOnList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// A folder of the effective user's, that nobody else may enter (made when
// missing).
bool OwnPrivateFolder(const std::string& folder) {
    // The mkdir result is ignored because the folder may already exist; lstat decides instead, so
    // a symbolic link in its place is refused, as is a folder of another user or one with any
    // group or other permission bit.
    if (folder.empty() || folder[0] != '/')
        return false;
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0077) == 0;
}

std::string Seconds(double value) {
    char buffer[64];
    // to_chars ignores the locale, so 2.5 is always written "2.500000", with a point.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

std::optional<std::string> ConcatQuoted(std::string_view path) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    std::string quoted = "'";
    for (const char c : path) {
        if (c == '\n' || c == '\r' || c == '\0')
            return std::nullopt;
        // "/a'b" becomes "'/a'\''b'".
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

PlayOnList::PlayOnList(const std::vector<PlayOnEntry>& entries) {
    double at = 0;
    for (const PlayOnEntry& entry : entries) {
        // The first entry with no positive, finite length (NaN fails the > test) or an unquotable
        // path ends the list; later entries are dropped even when they would do.
        if (!(entry.Seconds > 0) || !std::isfinite(entry.Seconds) || !ConcatQuoted(entry.Path))
            break;
        // The leading 0 is pushed only with the first kept entry, so an empty list has no starts
        // and Length gives 0.
        if (starts_.empty())
            starts_.push_back(0);
        entries_.push_back(entry);
        at += entry.Seconds;
        starts_.push_back(at);
    }
}

std::optional<int> PlayOnList::IndexOf(std::string_view path) const {
    for (int i = 0; i < Count(); ++i)
        if (entries_[static_cast<std::size_t>(i)].Path == path)
            return i;
    return std::nullopt;
}

std::optional<PlayOnPlace> PlayOnList::PlaceAt(double listSeconds) const {
    if (entries_.empty() || std::isnan(listSeconds))
        return std::nullopt;
    // The last start at or before the moment.
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, listSeconds);
    const int index = std::clamp(static_cast<int>(after - starts_.begin()) - 1, 0, Count() - 1);
    const double into = std::clamp(listSeconds - StartOf(index), 0.0,
                                   entries_[static_cast<std::size_t>(index)].Seconds);
    return PlayOnPlace{index, into};
}

std::string PlayOnList::Text() const {
    std::string text = "ffconcat version 1.0\n";
    for (const PlayOnEntry& entry : entries_) {
        // Every listed path quotes (the constructor made sure): "'/a'" becomes
        // "'file:/a'".
        text += "file 'file:" + ConcatQuoted(entry.Path).value_or("'").substr(1);
        text += "\nduration " + Seconds(entry.Seconds) + "\n";
    }
    return text;
}

std::string PassingFilesFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/vireo";
        if (OwnPrivateFolder(folder))
            return folder;
    }
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        cache = std::string(home) + "/.cache";
    if (cache.empty())
        return {};
    ::mkdir(cache.c_str(), 0700);
    const std::string folder = cache + "/vireo";
    return OwnPrivateFolder(folder) ? folder : std::string();
}

std::string WritePlayOnList(const PlayOnList& list, const std::string& folder) {
    if (folder.empty() || list.Empty())
        return {};
    // The name holds the process id, so each call of one process replaces the same file, and
    // rename swaps in only fully written text.
    const std::string path = folder + "/playon-" + std::to_string(::getpid()) + ".ffconcat";
    const std::string temporary = path + ".part";
    const std::string text = list.Text();
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return {};
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return {};
    }
    return path;
}

} // namespace vireo
