#pragma once
// A drive as one timeline: its recordings laid end to end, each as long as
// the list says (whole seconds), so that a second of the drive names one
// recording and a second in it, and back. The drive strip, the jump keys
// across recordings and the clip export all count in these seconds.
//
// A recording of N seconds covers the drive's seconds [start, start + N);
// the drive's last moment (its length) is the end of its last recording.
// Lookups are binary searches over the recordings' starts, so a drive of
// 3001 recordings answers as fast as one of three.

#include "browser/Drives.h"
#include "browser/RecordingTable.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// One recording of a drive, as the list has it.
struct DriveRecording {
    std::string Name;     // the listed file name, "12110930.ASF" (or its first eight characters)
    int Seconds = 0;      // its length in whole seconds; below 0 counts as 0
    bool Readable = true; // false once the file was found deleted or unreadable
};

// A moment of the drive as a recording and a second in it.
struct DrivePlace {
    int Recording = 0; // index in the drive, 0 = its first recording
    double Second = 0; // seconds into that recording
    bool operator==(const DrivePlace&) const = default;
};

// A stretch of the drive, in drive seconds; End is not before Start.
struct DriveRange {
    double Start = 0;
    double End = 0;
    double Length() const { return End - Start; }
    bool operator==(const DriveRange&) const = default;
};

// How far the moment around a position reaches when no range is chosen.
inline constexpr double MomentSecondsBefore = 20;
inline constexpr double MomentSecondsAfter = 10;

class DriveTimeline {
public:
    DriveTimeline() = default;
    explicit DriveTimeline(std::vector<DriveRecording> recordings);
    // The table's entries firstRow..lastRow (clamped to the table), in order.
    static DriveTimeline FromRows(const RecordingTable& table, int firstRow, int lastRow);
    // The drive that `row` belongs to, as `drives` groups the list; an empty
    // timeline for a row outside the list.
    static DriveTimeline OfRow(const RecordingTable& table, const Drives& drives, int row);

    int RecordingCount() const { return static_cast<int>(recordings_.size()); }
    bool Empty() const { return recordings_.empty(); }
    // Throws std::out_of_range for an index outside the drive.
    const DriveRecording& Recording(int index) const;
    // The whole drive's length in seconds.
    int Length() const { return starts_.empty() ? 0 : starts_.back(); }
    // The drive second where recording `index` begins (Length() for
    // index == RecordingCount()); throws std::out_of_range outside.
    int StartOf(int index) const;
    // The index of the recording whose name (or first eight characters)
    // is `name`.
    std::optional<int> IndexOfName(std::string_view name) const;

    // Where a drive second lies: taken into 0..Length() first; a second on a
    // boundary belongs to the recording that begins there, the drive's end
    // to its last recording (at its end). Recordings of 0 seconds are never
    // the answer, unless the drive has no seconds at all. Nothing for an
    // empty drive or a second that is not a number.
    std::optional<DrivePlace> PlaceAt(double driveSecond) const;
    // The drive second of a second in recording `index` (the second taken
    // into 0..its length); nothing outside the drive.
    std::optional<double> DriveSecondOf(int index, double second) const;

    // The recorder's clock at a drive second: the start time the recording's
    // name gives (hour and minute) plus the whole seconds into it, past
    // midnight going round ("08:12:40"). "" when the name gives no time of
    // day (not eight digits, an hour above 23 or a minute above 59).
    std::string TimeOfDayAt(double driveSecond) const;
    // The recording's date as the list shows it ("12/11"), "" as above.
    std::string DateAt(double driveSecond) const;
    // What hovering over the strip says: "08:12:40 · 12110931" (the time
    // left out when there is none).
    std::string HoverText(double driveSecond) const;
    // The place of a recording in its drive: "12110931 · 2 of 3".
    std::string PlaceText(int index) const;

    // The moment around a position when no range is chosen: 20 s before
    // and 10 s after it, moved to stay within the drive (so near either end
    // it still lasts 30 s when the drive does).
    DriveRange MomentAround(double driveSecond) const;
    // A range as given (either order), taken into the drive.
    DriveRange Within(double from, double to) const;

    void SetReadable(int index, bool readable);

    // The G-sensor events of recording `index`, as seconds into it
    // (GSensorEvents::Seconds()); seconds outside the recording are left
    // out. Replaces what that recording had.
    void SetEvents(int index, std::span<const int> seconds);
    // Every event of the drive as drive seconds, ascending.
    const std::vector<int>& EventSeconds() const { return events_; }
    // The first event after `driveSecond`, the last before it, across
    // recordings; nothing when there is none.
    std::optional<int> NextEventAfter(int driveSecond) const;
    std::optional<int> PreviousEventBefore(int driveSecond) const;

private:
    std::vector<DriveRecording> recordings_;
    std::vector<int> starts_; // RecordingCount() + 1 entries, starts_[0] = 0
    std::vector<int> events_;
};

// The eight-character name of a recording ("12110930" of "12110930.ASF"),
// cut to printable ASCII.
std::string RecordingBaseName(std::string_view name);

} // namespace vireo
