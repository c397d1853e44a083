/*
 * Builds recording paths and finds files beside a recording with stat and std::filesystem.
 * FindSideLog tries the exact "<base>.txt" path first and scans the folder for a case-insensitive
 * match only when no regular file exists there.
 */
#include "browser/RecordingFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace vireo {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded; names of different lengths never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        char x = a[k];
        char y = b[k];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string JoinRecordingPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    // Folder and name are joined with one slash as given, so a folder ending in '/' gives a
    // doubled slash.
    path.append(folder).append("/").append(name);
    return path;
}

std::optional<bool> IsReadOnlyFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Only the owner's write bit is read, whoever runs the program.
    return (info.st_mode & S_IWUSR) == 0;
}

std::string FindSideLog(const std::string& folder, const std::string& base) {
    const std::string wanted = base + ".txt";
    const std::string exact = JoinRecordingPath(folder, wanted);
    if (IsRegularFile(exact))
        return exact;

    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    std::string best;
    // An error opening or stepping through the folder ends the scan, keeping whatever match was
    // already found.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // Among names equal to the wanted one apart from case, the byte-wise smallest regular file
        // wins, so listing order does not matter. Example: "12110930.TXT" is chosen over
        // "12110930.txt".
        if (!SameIgnoringCase(name, wanted) || (!best.empty() && name >= best))
            continue;
        if (IsRegularFile(JoinRecordingPath(folder, name)))
            best = name;
    }
    return best.empty() ? std::string() : JoinRecordingPath(folder, best);
}

} // namespace vireo
