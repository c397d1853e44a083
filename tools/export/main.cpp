// vireo-export: side logs as CSV, GPX or KML, read exactly as the viewer
// reads them. One log gives its track; several (the recordings of a drive,
// in order) give one file with a part per recording. The output goes to
// standard output, or with --output to a file written through a temporary
// name and a rename. With --clip, a range of the drive the logs make
// becomes a clip's folder, as the viewer's clip export writes it.

#include "ExportCommand.h"
#include "OutputFile.h"
#include "TrackExport.h"

#include "track/LogReader.h"
#include "track/TrackStore.h"

#ifdef VIREO_EXPORT_CLIP
#include "browser/RecordingTimes.h"
#include "clip/ClipJob.h"
#include "playback/FrameSnapshot.h"
#include "playback/MediaProbe.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <pthread.h>
#include <stop_token>
#include <thread>
#endif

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
#include <variant>
#include <vector>

namespace {

int UsageError(std::string_view problem) {
    std::cerr << "vireo-export: " << problem << "\n" << vireo::ExportUsage;
    return 2;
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

// Every log must be readable before anything is written: an exit status
// when one is not (or one is named twice), nothing when all are.
std::optional<int> CheckLogs(const std::vector<std::string>& paths,
                             std::vector<std::pair<dev_t, ino_t>>& identities) {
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
    return std::nullopt;
}

int RunTrackExport(const vireo::TrackExportRequest& request) {
    const auto& seconds = request.Seconds;
    const std::optional<std::string> format = request.Format;
    const auto& output = request.Output;
    const std::vector<std::string>& paths = request.Logs;

    std::vector<std::pair<dev_t, ino_t>> identities;
    if (const auto status = CheckLogs(paths, identities))
        return *status;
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

#ifdef VIREO_EXPORT_CLIP

// The video beside a side log: NNNNNNNN.ASF as the recorder names it, else
// the first file of the folder whose name is that in any case.
std::string VideoBeside(const std::string& log) {
    const std::filesystem::path path(log);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string wanted = TrackName(log) + ".ASF";
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / wanted, error))
        return (folder / wanted).string();
    std::string best;
    for (std::filesystem::directory_iterator entries(folder, error);
         !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.size() != wanted.size() || (!best.empty() && name >= best) ||
            !std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        if (std::filesystem::is_regular_file(entries->path(), error))
            best = name;
    }
    return best.empty() ? std::string() : (folder / best).string();
}

// Ctrl-C, a hang-up or a kill stop the job as the window's cancel does:
// nothing is left behind. The signals are taken by a thread of their own
// (blocked everywhere else), so the stop is requested outside any handler.
class StopOnSignals {
public:
    StopOnSignals() {
        sigemptyset(&signals_);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&signals_, signal);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        waiter_ = std::jthread([this](std::stop_token own) {
            const timespec tick{0, 100 * 1000 * 1000};
            while (!own.stop_requested())
                if (sigtimedwait(&signals_, nullptr, &tick) > 0)
                    source_.request_stop();
        });
    }
    std::stop_token Token() const { return source_.get_token(); }

private:
    sigset_t signals_{};
    std::stop_source source_;
    std::jthread waiter_;
};

int RunClipExport(const vireo::ClipExportRequest& command) {
    std::vector<std::pair<dev_t, ino_t>> identities;
    if (const auto status = CheckLogs(command.Logs, identities))
        return *status;

    vireo::ClipRequest request;
    std::vector<vireo::DriveRecording> recordings;
    for (std::size_t k = 0; k < command.Logs.size(); ++k) {
        const std::string& log = command.Logs[k];
        const std::string video = VideoBeside(log);
        if (video.empty()) {
            std::cerr << "vireo-export: no video beside " << log << " (" << TrackName(log)
                      << ".ASF)\n";
            return 1;
        }
        // The length as the recording list has it.
        std::optional<std::int16_t> length;
        if (command.Seconds)
            length = static_cast<std::int16_t>(std::min<long long>((*command.Seconds)[k], 32767));
        else
            length = vireo::SecondsFromDuration(vireo::MediaProbe::DurationSeconds(video));
        if (!length) {
            std::cerr << "vireo-export: cannot read " << video << ": not a recording\n";
            return 1;
        }
        recordings.push_back(
            {std::filesystem::path(video).filename().string(), static_cast<int>(*length), true});
        request.Files.push_back({video, log});
    }
    request.Drive = vireo::DriveTimeline(std::move(recordings));
    if (command.Start >= request.Drive.Length()) {
        std::cerr << "vireo-export: the drive is " << request.Drive.Length()
                  << " s long; the range starts after its end\n";
        return 1;
    }
    request.Range = {command.Start, command.End};
    request.Kind = command.Share ? vireo::ClipKind::PackageAndShare : vireo::ClipKind::Package;
    if (command.Output)
        request.Folder = *command.Output;
    request.Program = std::string("vireo-export ") + VIREO_VERSION;
    request.MomentTexts = [](const vireo::TrackStore& store, std::string_view name, double second) {
        return vireo::SnapshotTexts(store, name, second);
    };

    const StopOnSignals signals;
    // A progress line only where someone watches it.
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    int shown = -1;
    const vireo::ClipResult result = vireo::RunClipJob(
        request,
        [&](double fraction, vireo::ClipStage stage) {
            const int percent = static_cast<int>(fraction * 100);
            if (!showProgress || percent == shown)
                return;
            shown = percent;
            std::fprintf(stderr, "\r\033[K%3d%% %s", percent, vireo::ClipStageText(stage));
        },
        signals.Token());
    if (showProgress)
        std::fputs("\r\033[K", stderr);
    switch (result.Outcome) {
    case vireo::ClipOutcome::Written:
        std::cout << result.Folder << "\n";
        if (result.Note.find(';') != std::string::npos)
            std::cerr << "vireo-export: " << result.Note.substr(result.Note.find(';') + 2) << "\n";
        std::cout.flush();
        return std::cout ? 0 : 1;
    case vireo::ClipOutcome::Cancelled:
        std::cerr << "vireo-export: " << result.Note << "\n";
        return 130;
    case vireo::ClipOutcome::Failed:
        break;
    }
    std::cerr << "vireo-export: " << result.Note << "\n";
    return 1;
}

#else

int RunClipExport(const vireo::ClipExportRequest&) {
    std::cerr << "vireo-export: this build has no clip export (built without FFmpeg)\n";
    return 1;
}

#endif

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const vireo::ExportCommand command = vireo::ParseExportCommand(arguments);
    if (std::holds_alternative<vireo::ExportHelp>(command)) {
        std::cout << vireo::ExportUsage;
        return 0;
    }
    if (const auto* problem = std::get_if<vireo::ExportUsageProblem>(&command))
        return UsageError(problem->Problem);
    if (const auto* clip = std::get_if<vireo::ClipExportRequest>(&command))
        return RunClipExport(*clip);
    return RunTrackExport(std::get<vireo::TrackExportRequest>(command));
}
