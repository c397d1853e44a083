#pragma once
// The export of a moment of a drive as a folder to hand over, in one call
// that runs on any thread:
//   the package   clip.mkv (video and sound copied, not encoded again),
//                 track.gpx, track.csv, moment.png, manifest.txt;
//   the share copy clip-share.mp4 (H.264/AAC with time, speed and place
//                 drawn in), manifest.txt.
// The folder is made under the user's videos folder + "/Vireo" (or where
// the caller says), named after the first recording and the start
// ("12110930-01m05s", then "-2", "-3" ... when taken; the share copy's
// "12110930-01m05s-share"), written under a hidden temporary name beside
// it and renamed when complete. Cancelled or failed, nothing is left
// behind. Never written into a folder of the recordings.
//
// Threading: RunClipJob blocks until done; call it on a worker thread. It
// calls `progress` on that same thread (a window hands it on to its own
// thread, e.g. with a queued call) and stops soon after `stop` is
// requested (reads and writes in progress are interrupted).

#include "browser/DriveTimeline.h"
#include "browser/RecordingTable.h"
#include "clip/ClipCut.h"
#include "clip/PngFile.h"
#include "track/TrackStore.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// Where one recording of the drive is on disk.
struct ClipRecordingFiles {
    std::string Video;   // the NNNNNNNN.ASF file
    std::string SideLog; // "" when it has none
};

// The drive's files for the table's rows firstRow..lastRow, in `folder`
// (FindRecordingPaths for each row).
std::vector<ClipRecordingFiles> ClipFilesOfRows(const RecordingTable& table, int firstRow,
                                                int lastRow, const std::string& folder);

enum class ClipKind {
    Package,         // X: clip.mkv, track.gpx, track.csv, moment.png, manifest.txt
    Share,           // Shift+X: clip-share.mp4, manifest.txt, in a folder of its own
    PackageAndShare, // the command line's --share: all of it in one folder
};

// moment.png's texts, from the loaded store of the recording the range
// starts in, its file name and the second in it (the window passes the
// S key's SnapshotTexts).
using MomentTextsFunction =
    std::function<PictureTexts(const TrackStore&, std::string_view recordingName, double second)>;

struct ClipRequest {
    DriveTimeline Drive;                   // the drive as listed
    std::vector<ClipRecordingFiles> Files; // one per recording of Drive
    DriveRange Range;                      // in drive seconds; taken into the drive
    ClipKind Kind = ClipKind::Package;
    // The folder is made in Parent (ClipParentFolder() when empty), named
    // as above; or, when Folder is given, exactly there (it must not exist).
    std::string Parent;
    std::string Folder;
    std::string Program = "vireo"; // name and version, for the manifest
    MomentTextsFunction MomentTexts;
    // Decimal separator the side logs' speeds are read with ('.' for files).
    char DecimalSeparator = '.';
};

enum class ClipStage {
    Preparing, // checking the recordings, making the folder
    Track,     // reading the side logs, writing track.gpx and track.csv
    Copying,   // clip.mkv
    Picture,   // moment.png
    Encoding,  // clip-share.mp4
    Checksums, // SHA-256 of the sources and the files, manifest.txt
    Finishing, // to disk, renamed into place
};
// "copying the video", for a progress note.
const char* ClipStageText(ClipStage stage);

// How far the whole job is (0 to 1) and what it does now.
using ClipProgress = std::function<void(double fraction, ClipStage stage)>;

enum class ClipOutcome { Written, Cancelled, Failed };

struct ClipResult {
    ClipOutcome Outcome = ClipOutcome::Failed;
    std::string Folder; // the folder written
    // One line to show: where it went and what is missing, or why nothing
    // was written ("Clip not saved: ...").
    std::string Note;
    std::vector<MissingPart> Missing;
    std::optional<DriveRange> Held; // the drive seconds the clip holds
};

ClipResult RunClipJob(const ClipRequest& request, const ClipProgress& progress,
                      std::stop_token stop);

// UserVideosFolder() + "/Vireo"; "" when nothing says where home is.
std::string ClipParentFolder();

// The files of a folder a clip package holds, in the manifest's order.
inline constexpr const char* ClipFileName = "clip.mkv";
inline constexpr const char* ShareFileName = "clip-share.mp4";
inline constexpr const char* TrackGpxFileName = "track.gpx";
inline constexpr const char* TrackCsvFileName = "track.csv";
inline constexpr const char* MomentFileName = "moment.png";
inline constexpr const char* ManifestFileName = "manifest.txt";

} // namespace vireo
