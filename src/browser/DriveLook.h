#pragma once
// What the drive strip shows of each recording of a drive besides its
// length: whether its video is still there and whole, and its G-sensor
// events, read from its side log as a load reads them. It touches only the
// files and the objects handed in, so it runs off the window's thread.

#include "browser/DriveTimeline.h"
#include "track/LogReader.h"
#include "track/TrackStore.h"

#include <atomic>
#include <string>
#include <vector>

namespace vireo {

struct RecordingLook {
    // False when the video cannot be opened, is empty, or is shorter than
    // its own header says (cut off since it was written).
    bool Readable = true;
    // Its G-sensor events as seconds into it (GSensorEvents::Seconds()); none
    // without a side log or with one that holds no GPS sentences.
    std::vector<int> Events;
    bool operator==(const RecordingLook&) const = default;
};

// Whether the video file at `path` can be opened and is whole: an ASF file
// whose header gives its size must be at least that long.
bool VideoLooksWhole(const std::string& path);

// One recording of `folder` as the list names it, `seconds` long. `reader`
// and `store` are the caller's to reuse from one recording to the next.
RecordingLook LookAtRecording(const std::string& folder, const std::string& listedFile, int seconds,
                              double thresholdG, LogReader& reader, TrackStore& store);

// Every recording of `drive`, in order. Once `cancelled` holds it stops, and
// what it has not looked at is left as readable without events.
std::vector<RecordingLook> LookAtDrive(const std::string& folder, const DriveTimeline& drive,
                                       double thresholdG, const std::atomic<bool>& cancelled);

} // namespace vireo
