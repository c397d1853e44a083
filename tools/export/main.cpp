// vireo-export: side logs as CSV, GPX or KML, read exactly as the viewer
// reads them. One log gives its track; several (the recordings of a drive,
// in order) give one file with a part per recording. The output goes to
// standard output, or with --output to a file written through a temporary
// name and a rename.

#include "OutputFile.h"
#include "TrackExport.h"

#include "track/LogReader.h"
#include "track/TrackStore.h"

#include <algorithm>
#include <cctype>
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
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "usage: vireo-export [--seconds N[,N...]] [--format csv|gpx|kml] [--output FILE] SIDE_LOG...\n"
    "\n"
    "Reads a recorder's side logs (NNNNNNNN.txt) and writes their track to standard output.\n"
    "Several logs (the recordings of a drive, in order) become one file: a GPX track with a\n"
    "segment per log, a KML document with a line per log, or CSV rows led by a recording column.\n"
    "  --seconds N   length of the video in whole seconds (default: GPS records - 1);\n"
    "                with several logs one length per log, separated by commas\n"
    "  --format F    csv, gpx (GPX 1.1 track) or kml (KML 2.2 line); default: the output\n"
    "                file's extension, else csv\n"
    "  --output FILE write FILE (through a temporary file and a rename) instead of standard\n"
    "                output\n";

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

// One length per log: "60" or "60,75,60".
std::optional<std::vector<long long>> WholeNumbers(std::string_view text) {
    std::vector<long long> numbers;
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

// The format a file name's extension asks for, if any.
std::optional<std::string> FormatOfName(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "csv" || ext == "gpx" || ext == "kml")
        return ext;
    return std::nullopt;
}

// Device and inode of a path, to tell two names of one file apart.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

vireo::ExportFormat FormatOf(const std::string& name) {
    if (name == "gpx")
        return vireo::ExportFormat::Gpx;
    if (name == "kml")
        return vireo::ExportFormat::Kml;
    return vireo::ExportFormat::Csv;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::vector<long long>> seconds;
    std::optional<std::string> format;
    std::optional<std::string> output;
    std::vector<std::string> paths;
    bool optionsDone = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || !arg.starts_with("-")) {
            paths.emplace_back(arg);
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
            seconds = WholeNumbers(*text);
            if (!seconds)
                return UsageError("--seconds takes a whole number of seconds, 0 or more");
        } else if (arg == "--format" || arg.starts_with("--format=")) {
            const auto text = value("--format");
            if (!text || (*text != "csv" && *text != "gpx" && *text != "kml"))
                return UsageError("--format takes csv, gpx or kml");
            format = *text;
        } else if (arg == "--output" || arg.starts_with("--output=") || arg == "-o") {
            const auto text = arg == "-o" ? value("-o") : value("--output");
            if (!text || text->empty())
                return UsageError("--output needs a file name");
            output = std::string(*text);
        } else if (arg == "--") {
            optionsDone = true;
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    if (paths.empty())
        return UsageError("no side log given");
    if (seconds && seconds->size() != paths.size())
        return UsageError("--seconds takes one length per side log");
    if (!format)
        format = output ? FormatOfName(*output).value_or("csv") : "csv";

    // Every log must be readable before anything is written.
    std::vector<std::pair<dev_t, ino_t>> identities;
    for (const std::string& path : paths) {
        const std::string problem = OpenProblem(path);
        if (!problem.empty()) {
            std::cerr << "vireo-export: cannot read " << path << ": " << problem << "\n";
            return 1;
        }
        if (const auto identity = FileIdentity(path)) {
            // A drive holds each recording once; a log named twice is a
            // mistake in the call, not a longer drive.
            if (std::find(identities.begin(), identities.end(), *identity) != identities.end())
                return UsageError("the same side log twice: " + path);
            identities.push_back(*identity);
        }
    }
    if (output) {
        const auto identity = FileIdentity(*output);
        if (identity &&
            std::find(identities.begin(), identities.end(), *identity) != identities.end())
            return UsageError("the output would replace a side log: " + *output);
    }

    std::unique_ptr<vireo::OutputFile> file;
    if (output) {
        file = std::make_unique<vireo::OutputFile>(*output);
        const std::string problem = file->Open();
        if (!problem.empty()) {
            std::cerr << "vireo-export: cannot write " << *output << ": " << problem << "\n";
            return 1;
        }
    } else {
        std::ios::sync_with_stdio(false);
    }
    std::ostream& out = file ? file->Stream() : std::cout;

    const std::string* current = &paths.front();
    try {
        auto store = std::make_unique<vireo::TrackStore>();
        vireo::LogReader reader;
        std::optional<vireo::DriveExport> drive;
        if (paths.size() > 1)
            drive.emplace(FormatOf(*format), TrackName(paths.front()), out);
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const std::string& path = paths[k];
            current = &path;
            const std::optional<long long> length =
                seconds ? std::optional<long long>((*seconds)[k]) : std::nullopt;
            store->ResetForLoad();
            // Without --seconds the reader converts exactly the stored records.
            const auto recSeconds = static_cast<std::int16_t>(
                length ? std::min<long long>(*length, vireo::LastSlot) : -1);
            if (!reader.Read(path, recSeconds, *store).Readable) {
                std::cerr << "vireo-export: cannot read " << path << ": read error\n";
                return 1;
            }
            const int last = length
                                 ? static_cast<int>(std::min<long long>(*length, vireo::LastSlot))
                                 : store->GpsCount - 1;
            // The loader's plausibility pass, stretched over every exported
            // row so that seconds past the last record repeat its speed only
            // when that speed is plausible.
            if (store->GpsCount > 0)
                vireo::ApplySpeedPlausibility(*store, std::max<int>(store->GpsCount, last));

            if (drive)
                drive->Add(*store, last, TrackName(path));
            else if (*format == "csv")
                vireo::WriteTrackCsv(*store, last, out);
            else if (*format == "gpx")
                vireo::WriteTrackGpx(*store, last, TrackName(path), out);
            else
                vireo::WriteTrackKml(*store, last, TrackName(path), out);
        }
        if (drive)
            drive->Finish();
    } catch (const std::exception& e) {
        std::cerr << "vireo-export: " << *current << ": " << e.what() << "\n";
        return 1;
    }

    if (file) {
        const std::string problem = file->Commit();
        if (!problem.empty()) {
            std::cerr << "vireo-export: cannot write " << *output << ": " << problem << "\n";
            return 1;
        }
        return 0;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "vireo-export: cannot write the output\n";
        return 1;
    }
    return 0;
}
