/*
 * Runs one clip job, from a drive range to a finished folder. It plans the cut, re-plans once it
 * knows which videos still exist, and makes a hidden work folder under the destination. While a
 * second thread hashes the source videos, it reads the side logs and writes the track files, then
 * the copied clip and its first picture and/or the re-encoded share copy; it then checksums the
 * results and writes the manifest. Progress maps each stage's own 0 to 1 fraction into the whole
 * job through per-kind shares. Any failure or cancel returns early, and WorkFolder's destructor
 * then deletes the partial folder; only after a sync is the folder renamed onto a free name.
 */
#include "clip/ClipJob.h"

#include "base/UserFolders.h"
#include "browser/RecordingLoader.h"
#include "clip/ClipCopy.h"
#include "clip/ClipManifest.h"
#include "clip/MomentPicture.h"
#include "clip/Sha256.h"
#include "clip/ShareCopy.h"
#include "export/TrackExport.h"
#include "track/LogReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vireo {

namespace fs = std::filesystem;

namespace {

// Every stage's share of the whole job, by kind; a stage the kind does not
// run has none.
struct StageShares {
    double Track, Copying, Picture, Encoding, Checksums;
};
// Shares of the whole job by stage, for each kind. They do not add up to 1; the final report(1.0)
// at the end of RunClipJob fills the rest.
StageShares SharesOf(ClipKind kind) {
    switch (kind) {
    case ClipKind::Package:
        return {0.05, 0.55, 0.1, 0, 0.25};
    case ClipKind::Share:
        return {0.02, 0, 0, 0.93, 0.03};
    case ClipKind::PackageAndShare:
        return {0.03, 0.15, 0.05, 0.7, 0.05};
    }
    return {};
}

// Turns a stage's 0 to 1 fraction into the job's overall fraction. It holds a reference to the
// caller's callback, so the ClipProgress must outlive it.
class Progress {
public:
    Progress(const ClipProgress& report, ClipKind kind)
        : report_(report), shares_(SharesOf(kind)) {}
    // Enters `stage`, which takes `share` of the whole.
    void Enter(ClipStage stage, double share) {
        // The stage being left adds its share to the base first. Example for a package: Track
        // (0.05) then Copying (0.55) puts the base at 0.05, so Report(0.5) gives 0.05 + 0.275 =
        // 0.325.
        base_ += share_;
        stage_ = stage;
        share_ = share;
        Report(0);
    }
    // The fraction is clamped to 0..1 and the sum capped at 1, so a writer that overshoots cannot
    // push the total past the end. Nothing is reported when the callback is empty.
    void Report(double fraction) {
        if (report_)
            report_(std::min(base_ + share_ * std::clamp(fraction, 0.0, 1.0), 1.0), stage_);
    }
    // The returned function captures this Progress by pointer, so it must not be called after the
    // Progress is gone.
    FractionDone Within() {
        return [this](double fraction) { Report(fraction); };
    }
    const StageShares& Shares() const { return shares_; }

private:
    const ClipProgress& report_;
    StageShares shares_;
    ClipStage stage_ = ClipStage::Preparing;
    double base_ = 0;
    double share_ = 0;
};

// The hidden folder the files are written in, removed again unless it was
// renamed into place.
class WorkFolder {
public:
    // Runs on every early return of RunClipJob after Make succeeded; MoveTo clears the path, which
    // keeps a renamed folder.
    ~WorkFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    // A new folder ".name.part-XXXXXX" in `parent`; "" or why not.
    std::string Make(const std::string& parent, const std::string& name) {
        std::random_device random;
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        // Up to 100 random six-letter suffixes are tried; only a name clash (EEXIST) leads to
        // another try, and any other mkdir error is returned at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string suffix;
            for (int i = 0; i < 6; ++i)
                suffix += kLetters[random() % (sizeof kLetters - 1)];
            const std::string path = parent + "/." + name + ".part-" + suffix;
            // 0777 less the user's umask, as any folder the user makes.
            if (::mkdir(path.c_str(), 0777) == 0) {
                path_ = path;
                return {};
            }
            if (errno != EEXIST)
                return std::strerror(errno);
        }
        return "no free temporary name";
    }
    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "/" + name; }
    // Renamed onto `target`, which must not exist; false with errno set.
    bool MoveTo(const std::string& target) {
        // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing a folder that
        // appeared at the target. This is the Linux renameat2 call.
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
            return false;
        // From here on the destructor no longer deletes anything, because the folder now belongs
        // at the target.
        path_.clear();
        return true;
    }

private:
    std::string path_;
};

// Creates a new file and writes every byte. It returns "" on success, otherwise the system's error
// text. O_EXCL makes an existing file an error rather than overwriting it.
std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::strerror(errno);
    std::size_t done = 0;
    std::string problem;
    while (done < bytes.size()) {
        // A write may take only part of the buffer, so the loop goes on from where it stopped. A
        // write interrupted by a signal is retried.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            problem = std::strerror(errno);
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // A close failure is reported only when no write failed first, so the first cause is the one
    // returned.
    if (::close(fd) != 0 && problem.empty())
        problem = std::strerror(errno);
    return problem;
}

// Everything in the folder and the folder itself on disk before the
// rename makes it visible: a crash right after never shows a folder with
// half-written files.
std::string SyncFolder(const std::string& folder) {
    std::error_code error;
    // Each entry is fsynced before the folder itself, so the folder's listing is never on disk
    // ahead of its files' contents.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        const int synced = ::fsync(fd);
        // errno is saved before close, which may overwrite it, so the fsync's own error is the one
        // reported.
        const int syncError = errno;
        ::close(fd);
        if (synced != 0)
            return std::strerror(syncError);
    }
    // A failing iterator leaves the loop empty and sets the error, which is reported here.
    if (error)
        return error.message();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    const int synced = ::fsync(fd);
    const int syncError = errno;
    ::close(fd);
    return synced == 0 ? std::string() : std::strerror(syncError);
}

// True when `folder` is `recordings` or lies inside it.
bool IsWithin(const fs::path& folder, const fs::path& recordings) {
    // Both paths are resolved as far as they exist, so ".." and symlinks in the existing part do
    // not hide nesting. A path that cannot be resolved counts as not within.
    std::error_code error;
    const fs::path a = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path b = fs::weakly_canonical(recordings, error);
    if (error)
        return false;
    auto ai = a.begin();
    // Each component of `recordings` must match the same component of `folder`. Example:
    // /media/card/DCIM/out lies within /media/card/DCIM, but /media/card2 does not lie within
    // /media/card.
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty())
            continue; // a trailing separator
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

// Seconds made only of digits, the log's speed in km/h.
bool IsWholeNumber(const std::string& text) {
    // One to four decimal digits, with no sign or point: "87" passes, while "", "-3" and "12.5" do
    // not.
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain decimal coordinate within +-limit, not the no-position placeholder.
bool IsCoordinate(const std::string& text, double limit) {
    // Takes an optional leading minus, at least one digit and at most one point, in 12 characters
    // at most. The two all-zero spellings are refused as placeholders. Example: "-33.868820"
    // passes with limit 90, but "123.5" fails with limit 90.
    if (text.empty() || text == "0.000000" || text == "-0.000000" || text.size() > 12)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    bool digits = false;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    if (!digits)
        return false;
    // The characters were already checked, so strtod reads the whole text and only the range is
    // left to test.
    const double value = std::strtod(text.c_str(), nullptr);
    return std::abs(value) <= limit;
}

// The caption over one second of a recording: the recorder's clock as the
// list shows it, then what the log says of that second.
std::string CaptionAt(const DriveTimeline& drive, int recording, int second,
                      const TrackStore* store) {
    // The recorder's clock is read at the drive second, which is the recording's start plus
    // `second`. Date and time are joined by a space, the speed follows after two spaces, and the
    // coordinates go on a line of their own.
    const double at = drive.StartOf(recording) + second;
    std::string caption = drive.DateAt(at);
    const std::string time = drive.TimeOfDayAt(at);
    if (!time.empty())
        caption += (caption.empty() ? "" : " ") + time;
    // The log's fields are used only when there is a store with GPS seconds and `second` is a
    // valid slot. Without a log the caption holds only the clock.
    if (store != nullptr && store->GpsCount > 0 && second >= 0 && second <= LastSlot) {
        const auto slot = static_cast<std::size_t>(second);
        if (IsWholeNumber(store->GpsSpeed[slot]))
            caption += (caption.empty() ? "" : "  ") + store->GpsSpeed[slot] + " km/h";
        if (IsCoordinate(store->GpsLat[slot], 90) && IsCoordinate(store->GpsLon[slot], 180))
            caption += "\n" + store->GpsLat[slot] + ", " + store->GpsLon[slot];
    }
    return caption;
}

// What the side logs give the job, read once per piece.
struct TrackParts {
    std::string Gpx;
    std::string Csv;
    std::vector<PieceCaptions> Captions; // per piece
    std::optional<std::string> GpsStart;
    std::optional<std::string> GpsEnd;
    PictureTexts MomentTexts;
};

// Reads each piece's side log into one reused TrackStore and feeds the GPX and CSV writers (when
// wantTrack) and per-piece captions (when wantCaptions). A stop ends the loop early with partial
// parts, and the caller checks the token. request.Files must have one entry per recording, because
// it is indexed by recording.
TrackParts ReadTrack(const ClipRequest& request, const CutPlan& plan, const std::string& title,
                     bool wantTrack, bool wantCaptions, const FractionDone& done,
                     std::stop_token stop) {
    TrackParts parts;
    std::ostringstream gpx;
    std::ostringstream csv;
    std::optional<DriveExport> gpxWriter;
    std::optional<DriveExport> csvWriter;
    if (wantTrack) {
        gpxWriter.emplace(ExportFormat::Gpx, title, gpx);
        csvWriter.emplace(ExportFormat::Csv, title, csv);
    }
    auto store = std::make_unique<TrackStore>();
    LogReader reader;
    for (std::size_t i = 0; i < plan.Pieces.size() && !stop.stop_requested(); ++i) {
        const CutPiece& piece = plan.Pieces[i];
        const DriveRecording& recording = request.Drive.Recording(piece.Recording);
        const std::string& log = request.Files[static_cast<std::size_t>(piece.Recording)].SideLog;
        // The store is reused across pieces, so each log starts from an empty load.
        store->ResetForLoad();
        const int length = std::min(recording.Seconds, LastSlot);
        bool haveLog = false;
        if (!log.empty()) {
            haveLog =
                reader
                    .Read(log, static_cast<std::int16_t>(length), *store, request.DecimalSeparator)
                    .Readable;
            // The loader's plausibility pass, over every second written, as
            // the track export does.
            if (haveLog && store->GpsCount > 0)
                ApplySpeedPlausibility(*store, std::max<int>(store->GpsCount, length));
        }
        // The range's whole seconds in this recording: those that begin
        // inside it (a recording of 60 s holds seconds 0 to 59).
        const int first = static_cast<int>(std::floor(piece.From));
        // Example: From 12.4 and To 60 give seconds 12 to 59; To 60.0 gives ceil 60 minus one, so
        // second 60 is not included.
        const int last = std::min(static_cast<int>(std::ceil(piece.To)) - 1, LastSlot);
        const std::string name = RecordingBaseName(recording.Name);
        if (wantTrack) {
            gpxWriter->Add(*store, last, name, first);
            csvWriter->Add(*store, last, name, first);
        }
        // Only the first piece's log describes the clip's first picture, at the range's start.
        if (i == 0 && request.MomentTexts)
            parts.MomentTexts = request.MomentTexts(*store, recording.Name, piece.From);
        if (haveLog && store->GpsCount > 0) {
            // The UTC text of one log second, or nothing when the slot is out of range or the log
            // has no date and time for it.
            auto utc = [&](int slot) -> std::optional<std::string> {
                if (slot < 0 || slot > LastSlot)
                    return std::nullopt;
                std::string text = UtcTimeText(store->GpsDate[static_cast<std::size_t>(slot)],
                                               store->GpsTime[static_cast<std::size_t>(slot)]);
                return text.empty() ? std::nullopt : std::optional(text);
            };
            if (i == 0)
                parts.GpsStart = utc(first);
            // GpsEnd is set only when the last piece itself has a log with GPS; an earlier piece's
            // log does not stand in for it.
            if (i + 1 == plan.Pieces.size())
                parts.GpsEnd = utc(last);
        }
        if (wantCaptions) {
            PieceCaptions captions;
            // One caption for each second from 0 to the listed length inclusive, covering the
            // whole recording rather than only the range, so a 60 s recording gives 61.
            for (int s = 0; s <= std::min(recording.Seconds, LastSlot); ++s)
                captions.push_back(
                    CaptionAt(request.Drive, piece.Recording, s, haveLog ? store.get() : nullptr));
            parts.Captions.push_back(std::move(captions));
        }
        // Progress counts finished pieces: after 2 of 4 pieces it reports 0.5.
        if (done)
            done(static_cast<double>(i + 1) / static_cast<double>(plan.Pieces.size()));
    }
    // Without wantTrack the writers were never made, and Gpx and Csv stay empty.
    if (wantTrack) {
        gpxWriter->Finish();
        csvWriter->Finish();
        parts.Gpx = gpx.str();
        parts.Csv = csv.str();
    }
    return parts;
}

std::string PlaceText(const DriveTimeline& drive, int recording, double second) {
    return drive.Recording(recording).Name + " at " + ClipPositionText(second);
}

std::string ClockText(const DriveTimeline& drive, double driveSecond) {
    const std::string date = drive.DateAt(driveSecond);
    const std::string time = drive.TimeOfDayAt(driveSecond);
    // Without a date only the time is given, which may itself be empty.
    return date.empty() ? time : date + " " + time;
}

std::string SecondsText(double seconds) {
    char text[32];
    // Always three decimals: 12.5 gives "12.500".
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Needs at least one piece, because it reads front() and back(); RunClipJob returns before calling
// it when the plan is empty. The recorder's clock part appears only when both ends have one.
std::string AskedText(const DriveTimeline& drive, const CutPlan& plan) {
    const CutPiece& first = plan.Pieces.front();
    const CutPiece& last = plan.Pieces.back();
    std::string text;
    const std::string from = ClockText(drive, plan.Asked.Start);
    const std::string to = ClockText(drive, plan.Asked.End);
    if (!from.empty() && !to.empty())
        text = from + " to " + to + " (recorder's clock), ";
    text += PlaceText(drive, first.Recording, first.From) + " to " +
            PlaceText(drive, last.Recording, last.To) + ", " + SecondsText(plan.Asked.Length()) +
            " s (drive seconds " + SecondsText(plan.Asked.Start) + " to " +
            SecondsText(plan.Asked.End) + ")";
    return text;
}

// What a clip file holds: from the first held piece's first packet to the
// last held piece's end; `exactStart` for a copy that starts at the range's
// start rather than at the key frame.
std::string HeldText(const DriveTimeline& drive, const CutPlan& plan,
                     const std::vector<PieceHeld>& held, bool exactStart, double& length) {
    // The length is the sum of each held piece's own held seconds, so gaps between pieces are not
    // counted. It stays 0, and "" is returned, when no piece was held.
    int firstIndex = -1;
    int lastIndex = -1;
    length = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (!held[i].Opened)
            continue;
        if (firstIndex < 0)
            firstIndex = static_cast<int>(i);
        lastIndex = static_cast<int>(i);
        length += held[i].To - held[i].From;
    }
    if (firstIndex < 0)
        return {};
    const CutPiece& first = plan.Pieces[static_cast<std::size_t>(firstIndex)];
    const CutPiece& last = plan.Pieces[static_cast<std::size_t>(lastIndex)];
    const PieceHeld& from = held[static_cast<std::size_t>(firstIndex)];
    // Example: key frame at 10.2, range from 12.0, held to 60 gives 49.8 s. With exactStart it
    // starts at 12.0 and gives 48.0 s.
    const double start = exactStart ? std::max(from.From, first.From) : from.From;
    if (exactStart)
        length -= start - from.From;
    const double end = held[static_cast<std::size_t>(lastIndex)].To;
    std::string text = PlaceText(drive, first.Recording, start);
    // The key-frame remark fits only when the first planned piece is the one held, because only
    // that piece's copy starts at a key frame.
    if (!exactStart && firstIndex == 0)
        text += " (its first key frame, " + SecondsText(first.From - from.From) +
                " s before the range)";
    text += " to " + PlaceText(drive, last.Recording, end) + ", " + SecondsText(length) + " s";
    return text;
}

std::string MissingText(const DriveTimeline& drive, const MissingPart& part) {
    return drive.Recording(part.Recording).Name + " " + ClipPositionText(part.From) + " to " +
           ClipPositionText(part.To) + ": " + MissingReasonText(part.Reason);
}

ClipResult Failed(std::string why) {
    ClipResult result;
    result.Outcome = ClipOutcome::Failed;
    result.Note = "Clip not saved: " + std::move(why);
    return result;
}

ClipResult Cancelled() {
    ClipResult result;
    result.Outcome = ClipOutcome::Cancelled;
    result.Note = "Clip cancelled: nothing was kept";
    return result;
}

} // namespace

// One entry for each row from firstRow to lastRow, with both ends clamped to the list; rows in
// reverse order give none.
std::vector<ClipRecordingFiles> ClipFilesOfRows(const RecordingTable& table, int firstRow,
                                                int lastRow, const std::string& folder) {
    std::vector<ClipRecordingFiles> files;
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, LastListEntry); ++row) {
        const RecordingPaths paths = FindRecordingPaths(folder, table.Row(row).File);
        files.push_back({paths.Video, paths.SideLog});
    }
    return files;
}

const char* ClipStageText(ClipStage stage) {
    switch (stage) {
    case ClipStage::Preparing:
        return "preparing";
    case ClipStage::Track:
        return "reading the track";
    case ClipStage::Copying:
        return "copying the video";
    case ClipStage::Picture:
        return "keeping the first picture";
    case ClipStage::Encoding:
        return "encoding the copy to share";
    case ClipStage::Checksums:
        return "computing checksums";
    case ClipStage::Finishing:
        return "finishing";
    }
    return "";
}

std::string ClipParentFolder() {
    const std::string videos = UserVideosFolder();
    // "" when there is no videos folder, which RunClipJob turns into a failure.
    return videos.empty() ? std::string() : videos + "/Vireo";
}

ClipResult RunClipJob(const ClipRequest& request, const ClipProgress& report,
                      std::stop_token stop) {
    Progress progress(report, request.Kind);
    progress.Enter(ClipStage::Preparing, 0);
    // Recordings and files are matched by index everywhere below, so a size mismatch is refused
    // before anything is touched.
    if (request.Files.size() != static_cast<std::size_t>(request.Drive.RecordingCount()))
        return Failed("the drive's files do not match its recordings");
    const bool package = request.Kind != ClipKind::Share;
    const bool share = request.Kind != ClipKind::Package;

    // Recordings deleted since the list was made stop the range there.
    DriveTimeline drive = request.Drive;
    // A first plan only to learn which videos the range touches. Any whose file no longer exists
    // is marked unreadable on this local copy of the timeline, and the second plan then stops at
    // the first of them.
    const CutPlan touched = PlanCut(drive, request.Range);
    for (const CutPiece& piece : touched.Pieces) {
        std::error_code error;
        if (!fs::exists(request.Files[static_cast<std::size_t>(piece.Recording)].Video, error))
            drive.SetReadable(piece.Recording, false);
    }
    const CutPlan plan = PlanCut(drive, request.Range);
    const std::string stopNote = StopNote(drive, plan);
    // An empty plan fails with the deletion note when there is one, otherwise as an empty range.
    if (plan.Pieces.empty())
        return Failed(stopNote.empty() ? "the range is empty" : stopNote);

    // Where: never into a folder of the recordings (a card may be full or
    // read-only, and what is on it is the evidence).
    const CutPiece& firstPiece = plan.Pieces.front();
    // The folder is named after the first piece's recording and position. A share-only job gets
    // "-share" so it is not taken for a package.
    std::string name = PositionName(RecordingBaseName(drive.Recording(firstPiece.Recording).Name),
                                    firstPiece.From);
    if (request.Kind == ClipKind::Share)
        name += "-share";
    std::string parent = request.Parent.empty() ? ClipParentFolder() : request.Parent;
    if (!request.Folder.empty()) {
        fs::path target(request.Folder);
        // Trailing separators leave an empty filename, so they are stripped before the name and
        // parent are taken.
        while (!target.empty() && target.filename().empty())
            target = target.parent_path(); // "out/" names "out"
        name = target.filename().string();
        parent = target.parent_path().empty() ? "." : target.parent_path().string();
        std::error_code error;
        // symlink_status also counts a dangling symlink as taken.
        if (fs::exists(fs::symlink_status(target, error)))
            return Failed(target.string() + " already exists");
    }
    if (parent.empty())
        return Failed("no videos folder (HOME is not set)");
    // The parent is checked against the folder of every piece's video, and a video path without a
    // folder stands for the working directory.
    for (const CutPiece& piece : plan.Pieces) {
        const fs::path recordings =
            fs::path(request.Files[static_cast<std::size_t>(piece.Recording)].Video).parent_path();
        if (IsWithin(parent, recordings.empty() ? fs::path(".") : recordings))
            return Failed(parent + " is in the recordings' folder; clips are never written there");
    }
    {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error)
            return Failed("cannot make " + parent + ": " + error.message());
    }
    // From here on any return removes the work folder through its destructor.
    WorkFolder work;
    if (std::string problem = work.Make(parent, name); !problem.empty())
        return Failed("cannot write in " + parent + ": " + problem);

    std::vector<PieceSource> sources;
    for (const CutPiece& piece : plan.Pieces)
        sources.push_back({request.Files[static_cast<std::size_t>(piece.Recording)].Video, piece});

    // The sources' checksums on a second thread while the clip is made: the
    // files are read anyway, and both cores work.
    std::vector<ManifestSource> sourceDigests(sources.size());
    // Hashes the sources while the rest of the job runs. Each sourceDigests entry is written only
    // by this thread and read only after the join below. The jthread is declared after everything
    // it captures, so on an early return it is stopped and joined before they are destroyed.
    std::jthread hashing([&sources, &sourceDigests, &drive, stop](std::stop_token own) {
        // Stopped by a cancel, or by the job leaving early (the thread's own).
        std::stop_source either;
        // Either a cancel from the caller or the jthread's own stop, which its destructor requests
        // on an early return, ends the hashing, including a hash already under way.
        const std::stop_callback onCancel(stop, [&either] { either.request_stop(); });
        const std::stop_callback onLeave(own, [&either] { either.request_stop(); });
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (either.stop_requested())
                return;
            const FileDigest digest = FileSha256(sources[i].Video, either.get_token());
            sourceDigests[i] = {drive.Recording(sources[i].Piece.Recording).Name, digest.Size,
                                digest.Sha256, digest.Problem};
        }
    });

    const StageShares& shares = progress.Shares();
    progress.Enter(ClipStage::Track, shares.Track);
    // Track files are read only for a package and captions only for a share copy.
    const TrackParts track =
        ReadTrack(request, plan, name, package, share, progress.Within(), stop);
    if (stop.stop_requested())
        return Cancelled();
    if (package) {
        if (std::string problem = WriteWholeFile(work.File(TrackGpxFileName), track.Gpx);
            !problem.empty())
            return Failed(std::string("cannot write ") + TrackGpxFileName + ": " + problem);
        if (std::string problem = WriteWholeFile(work.File(TrackCsvFileName), track.Csv);
            !problem.empty())
            return Failed(std::string("cannot write ") + TrackCsvFileName + ": " + problem);
    }

    PiecesOutcome made;
    std::string heldText;
    // The manifest names the package's clip when there is one, otherwise the share copy.
    const char* heldFile = package ? ClipFileName : ShareFileName;
    double heldLength = 0;
    if (package) {
        progress.Enter(ClipStage::Copying, shares.Copying);
        made = WriteClipCopy(sources, work.File(ClipFileName), stop, progress.Within());
        if (made.Cancelled || stop.stop_requested())
            return Cancelled();
        if (!made.Problem.empty())
            return Failed(std::string("cannot write ") + ClipFileName + ": " + made.Problem);
        heldText = HeldText(drive, plan, made.Held, false, heldLength);

        progress.Enter(ClipStage::Picture, shares.Picture);
        // The frame at the range's start, or where the clip really starts
        // when that recording gave nothing.
        std::size_t shown = 0;
        // shown becomes the first piece that gave packets, or equals the piece count when none
        // did.
        while (shown < made.Held.size() && !made.Held[shown].Opened)
            ++shown;
        RgbPicture picture;
        // For the first piece the frame is taken at the range's start; for a later one, at its
        // first held packet. The min keeps the index in range when nothing was held, and that case
        // then takes the "no picture" branch.
        const double second =
            shown == 0 ? firstPiece.From : made.Held[std::min(shown, made.Held.size() - 1)].From;
        std::string problem = shown < sources.size()
                                  ? DecodeFrameAt(sources[shown].Video, second, picture, stop)
                                  : std::string("no picture");
        if (stop.stop_requested())
            return Cancelled();
        // A frame that could not be decoded is not fatal; only failing to write the PNG fails the
        // job.
        if (problem.empty())
            problem = WritePng(work.File(MomentFileName), picture.Pixels.data(), picture.Width,
                               picture.Height, track.MomentTexts);
        else
            problem.clear(); // no picture to keep: the manifest says what is missing
        if (!problem.empty())
            return Failed(std::string("cannot write ") + MomentFileName + ": " + problem);
        progress.Report(1);
    }
    if (share) {
        progress.Enter(ClipStage::Encoding, shares.Encoding);
        // The share copy gets one caption list per piece, in the same order as sources.
        PiecesOutcome encoded = WriteShareCopy(sources, track.Captions, work.File(ShareFileName),
                                               stop, progress.Within());
        if (encoded.Cancelled || stop.stop_requested())
            return Cancelled();
        if (!encoded.Problem.empty())
            return Failed(std::string("cannot write ") + ShareFileName + ": " + encoded.Problem);
        // In a share-only job, the share copy's outcome drives the manifest and its held text
        // starts at the range's start. With both kinds, the package copy's outcome stays.
        if (!package) {
            made = std::move(encoded);
            heldText = HeldText(drive, plan, made.Held, true, heldLength);
        }
    }

    progress.Enter(ClipStage::Checksums, shares.Checksums);
    // Waits for the source digests; after a cancel the thread leaves early and its remaining
    // entries stay default.
    hashing.join();
    if (stop.stop_requested())
        return Cancelled();
    ManifestFacts facts;
    facts.Title = name;
    facts.Program = request.Program;
    facts.Asked = AskedText(drive, plan);
    facts.Held = heldText;
    facts.HeldFile = heldFile;
    facts.GpsStart = track.GpsStart;
    facts.GpsEnd = track.GpsEnd;
    ClipResult result;
    result.Missing = MissingParts(drive, plan, made.Held);
    result.Held = HeldRange(drive, plan, made.Held);
    // Each missing stretch becomes one manifest line. An unreadable recording also gets the
    // reader's own reason, taken from the piece with the same recording.
    for (const MissingPart& part : result.Missing) {
        std::string line = MissingText(drive, part);
        // The reader's own words for a recording that gave nothing.
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (part.Reason == MissingReason::Unreadable &&
                sources[i].Piece.Recording == part.Recording && !made.Unread[i].empty())
                line += " (" + made.Unread[i] + ")";
        facts.Missing.push_back(line);
    }
    facts.Sources = sourceDigests;
    std::vector<std::string> files;
    // Only the files this kind actually wrote are listed, in this fixed order. The manifest is
    // written after them, so it is not among them.
    for (const char* file :
         {ClipFileName, ShareFileName, MomentFileName, TrackCsvFileName, TrackGpxFileName})
        if (fs::exists(work.File(file)))
            files.emplace_back(file);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileDigest digest = FileSha256(work.Path() + "/" + files[i], stop);
        if (stop.stop_requested())
            return Cancelled();
        if (!digest.Problem.empty())
            return Failed("cannot read back " + files[i] + ": " + digest.Problem);
        facts.Files.push_back({files[i], digest.Sha256});
        // The count is divided by one more than the number of files, which leaves the last step of
        // the stage for writing the manifest.
        progress.Report(static_cast<double>(i + 1) / static_cast<double>(files.size() + 1));
    }
    if (std::string problem = WriteWholeFile(work.File(ManifestFileName), ManifestText(facts));
        !problem.empty())
        return Failed(std::string("cannot write ") + ManifestFileName + ": " + problem);

    progress.Enter(ClipStage::Finishing, 0);
    // The sync comes before the rename, so the folder shows up under its final name only with its
    // contents on disk.
    if (std::string problem = SyncFolder(work.Path()); !problem.empty())
        return Failed("cannot write in " + parent + ": " + problem);
    if (stop.stop_requested())
        return Cancelled();
    // Renamed into place under the first free name; a name taken between
    // the check and the rename is passed over.
    std::string target;
    // A free numbered name is chosen again on each attempt. If another folder takes that name
    // before the rename, EEXIST leads to the next try, up to 999 times.
    for (int attempt = 0; attempt < 999; ++attempt) {
        target = request.Folder.empty()
                     ? FreeNumberedPath(parent, name, "",
                                        [](const std::string& path) {
                                            std::error_code error;
                                            return fs::exists(fs::symlink_status(path, error));
                                        })
                     : parent + "/" + name;
        if (target.empty())
            return Failed("every name for the folder is taken in " + parent);
        if (work.MoveTo(target))
            break;
        // A folder named by the caller gets one try only: any failure, including a clash, ends the
        // job.
        if (errno != EEXIST || !request.Folder.empty())
            return Failed("cannot write " + target + ": " + std::strerror(errno));
        target.clear();
    }
    if (target.empty())
        return Failed("every name for the folder is taken in " + parent);
    // The parent is fsynced so the rename itself is kept on disk; a failure here is ignored,
    // because the folder is already in place.
    if (const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (report)
        report(1.0, ClipStage::Finishing);

    result.Outcome = ClipOutcome::Written;
    result.Folder = target;
    result.Note = std::string(request.Kind == ClipKind::Share ? "Copy to share saved in "
                                                              : "Clip saved in ") +
                  target;
    // The deletion note takes the place of the general missing-parts remark, because the deletion
    // also ends the range.
    if (!stopNote.empty())
        result.Note += "; " + stopNote;
    else if (!result.Missing.empty())
        result.Note += "; parts of the range are missing (see manifest.txt)";
    return result;
}

} // namespace vireo
