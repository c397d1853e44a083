// vireo-export: a side log as CSV, GPX or KML on standard output, read
// exactly as the viewer reads it.

#include "TrackExport.h"

#include "track/LogReader.h"
#include "track/TrackStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kUsage =
    "usage: vireo-export [--seconds N] [--format csv|gpx|kml] SIDE_LOG\n"
    "\n"
    "Reads a recorder's side log (NNNNNNNN.txt) and writes its track to standard output.\n"
    "  --seconds N   length of the video in whole seconds (default: GPS records - 1)\n"
    "  --format F    csv (default), gpx (GPX 1.1 track) or kml (KML 2.2 line)\n";

int UsageError(std::string_view problem) {
    std::cerr << "vireo-export: " << problem << "\n" << kUsage;
    return 2;
}

std::optional<long long> WholeNumber(std::string_view text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(std::string(text));
}

// Why the file cannot be read, or empty when it can be opened as a regular
// file. The reader itself only says whether it could.
std::string OpenProblem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
    ::close(fd);
    return problem;
}

// The file name without folder and extension, for the track's name.
std::string TrackName(const std::string& path) {
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<long long> seconds;
    std::string format = "csv";
    std::optional<std::string> path;
    bool optionsDone = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || !arg.starts_with("-")) {
            if (path)
                return UsageError("only one side log");
            path = std::string(arg);
            continue;
        }
        auto value = [&](std::string_view option) -> std::optional<std::string_view> {
            if (arg == option) {
                if (i + 1 >= argc)
                    return std::nullopt;
                return std::string_view(argv[++i]);
            }
            return arg.substr(option.size() + 1); // "--option=value"
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--seconds" || arg.starts_with("--seconds=")) {
            const auto text = value("--seconds");
            if (!text)
                return UsageError("--seconds needs a number");
            seconds = WholeNumber(*text);
            if (!seconds)
                return UsageError("--seconds takes a whole number of seconds, 0 or more");
        } else if (arg == "--format" || arg.starts_with("--format=")) {
            const auto text = value("--format");
            if (!text || (*text != "csv" && *text != "gpx" && *text != "kml"))
                return UsageError("--format takes csv, gpx or kml");
            format = *text;
        } else if (arg == "--") {
            optionsDone = true;
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    if (!path)
        return UsageError("no side log given");

    const std::string problem = OpenProblem(*path);
    if (!problem.empty()) {
        std::cerr << "vireo-export: cannot read " << *path << ": " << problem << "\n";
        return 1;
    }

    try {
        auto store = std::make_unique<vireo::TrackStore>();
        store->ResetForLoad();
        // Without --seconds the reader converts exactly the stored records.
        const auto recSeconds = static_cast<std::int16_t>(
            seconds ? std::min<long long>(*seconds, vireo::LastSlot) : -1);
        vireo::LogReader reader;
        if (!reader.Read(*path, recSeconds, *store).Readable) {
            std::cerr << "vireo-export: cannot read " << *path << ": read error\n";
            return 1;
        }
        const int last = seconds ? static_cast<int>(std::min<long long>(*seconds, vireo::LastSlot))
                                 : store->GpsCount - 1;
        // The loader's plausibility pass, stretched over every exported row
        // so that seconds past the last record repeat its speed only when
        // that speed is plausible.
        if (store->GpsCount > 0)
            vireo::ApplySpeedPlausibility(*store, std::max<int>(store->GpsCount, last));

        if (format == "csv")
            vireo::WriteTrackCsv(*store, last, std::cout);
        else if (format == "gpx")
            vireo::WriteTrackGpx(*store, last, TrackName(*path), std::cout);
        else
            vireo::WriteTrackKml(*store, last, TrackName(*path), std::cout);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "vireo-export: cannot write the output\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "vireo-export: " << *path << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
