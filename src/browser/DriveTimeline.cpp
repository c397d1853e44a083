/*
 * Builds a drive's timeline from its listed recordings and answers lookups in drive seconds. The
 * constructor clamps each length and fills starts_ with running sums. PlaceAt binary-searches
 * those sums, and DriveSecondOf indexes them. The time, date and hover texts read a recording's
 * start from its name through the list's name reader. SetEvents keeps events_ one sorted list of
 * drive seconds, and the next and previous event lookups binary-search it.
 */
#include "browser/DriveTimeline.h"

#include "browser/RecordingName.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vireo {

namespace {

// A recording's start as its name gives it; Date is passed on as the name reader returns it.
struct ClockStart {
    int Minutes = 0; // minutes into the day the name gives
    std::string Date;
};

// The start the name gives, through the list's own reading of a name.
std::optional<ClockStart> StartOfName(std::string_view name) {
    // Only the name's first eight characters are read, with ".ASF" appended, so "12110930" and
    // "12110930.ASF" give the same start.
    const auto texts = ReadRecordingName(std::string(name.substr(0, 8)) + ".ASF");
    if (!texts)
        return std::nullopt;
    const int hour = std::stoi(texts->HourText);
    const int minute = std::stoi(texts->MinuteText);
    // An hour above 23 or a minute above 59 gives no start, so the texts leave the time out
    // instead of showing one outside the day.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    // Example: hour 08 and minute 12 give 8 * 60 + 12 = 492 minutes.
    return ClockStart{hour * 60 + minute, texts->Date};
}

} // namespace

std::string RecordingBaseName(std::string_view name) {
    std::string base;
    // Bytes below 0x20 or from 0x7f up become '_', so no raw byte reaches the shown text; a name
    // shorter than eight characters is kept whole.
    for (const char c : name.substr(0, 8))
        base += (c >= 0x20 && c < 0x7f) ? c : '_';
    return base;
}

DriveTimeline::DriveTimeline(std::vector<DriveRecording> recordings)
    : recordings_(std::move(recordings)) {
    // starts_ holds one entry more than there are recordings: entry i is where recording i begins,
    // and the last entry is the drive's length.
    starts_.reserve(recordings_.size() + 1);
    starts_.push_back(0);
    for (DriveRecording& recording : recordings_) {
        // A negative length is stored as 0 so the starts never decrease, which the binary searches
        // rely on. Example: lengths 60, -5, 30 give starts 0, 60, 60, 90.
        recording.Seconds = std::max(recording.Seconds, 0);
        starts_.push_back(starts_.back() + recording.Seconds);
    }
}

DriveTimeline DriveTimeline::FromRows(const RecordingTable& table, int firstRow, int lastRow) {
    std::vector<DriveRecording> recordings;
    // Rows are clamped to 0..LastListEntry; a firstRow above lastRow gives an empty timeline.
    const int first = std::max(firstRow, 0);
    const int last = std::min(lastRow, LastListEntry);
    for (int row = first; row <= last; ++row) {
        const RecordingRow listed = table.Row(row);
        recordings.push_back({listed.File, listed.Seconds, true});
    }
    return DriveTimeline(std::move(recordings));
}

DriveTimeline DriveTimeline::OfRow(const RecordingTable& table, const Drives& drives, int row) {
    const auto first = drives.FirstOfDrive(row);
    const auto last = drives.LastOfDrive(row);
    if (!first || !last)
        return {};
    return FromRows(table, *first, *last);
}

const DriveRecording& DriveTimeline::Recording(int index) const {
    return recordings_.at(static_cast<std::size_t>(index));
}

int DriveTimeline::StartOf(int index) const {
    return starts_.at(static_cast<std::size_t>(index));
}

std::optional<int> DriveTimeline::IndexOfName(std::string_view name) const {
    // The first recording whose full name or eight-character base equals `name` wins.
    for (std::size_t i = 0; i < recordings_.size(); ++i)
        if (recordings_[i].Name == name || RecordingBaseName(recordings_[i].Name) == name)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<DrivePlace> DriveTimeline::PlaceAt(double driveSecond) const {
    if (recordings_.empty() || std::isnan(driveSecond))
        return std::nullopt;
    const int length = Length();
    const double t = std::clamp(driveSecond, 0.0, static_cast<double>(length));
    const auto firstStarts = starts_.begin();
    // The searches stop before starts_'s last entry, which is the drive's length and begins no
    // recording.
    const auto pastLastStart = starts_.end() - 1;
    // In a drive made only of 0-second recordings every start is 0, so the last recording is
    // returned at second 0.
    if (length == 0)
        return DrivePlace{RecordingCount() - 1, 0};
    if (t >= length) {
        // The recording that holds the drive's last second, at its end.
        const auto index =
            static_cast<int>(std::upper_bound(firstStarts, pastLastStart, length - 1) -
                             firstStarts) -
            1;
        return DrivePlace{index, static_cast<double>(recordings_[index].Seconds)};
    }
    // The last recording starting at or before t; a recording of 0 seconds
    // shares its start with the next one, which comes later and wins.
    const auto index =
        static_cast<int>(std::upper_bound(firstStarts, pastLastStart, t) - firstStarts) - 1;
    // Example: lengths 60, 0, 30 give starts 0, 60, 60, 90; for t = 60, upper_bound over 0, 60, 60
    // gives 3, so recording 2 at second 0.
    return DrivePlace{index, t - starts_[static_cast<std::size_t>(index)]};
}

std::optional<double> DriveTimeline::DriveSecondOf(int index, double second) const {
    if (index < 0 || index >= RecordingCount() || std::isnan(second))
        return std::nullopt;
    // The second is clamped to this recording's own length, so a second past its end lands on the
    // next recording's start.
    const int length = recordings_[static_cast<std::size_t>(index)].Seconds;
    return starts_[static_cast<std::size_t>(index)] +
           std::clamp(second, 0.0, static_cast<double>(length));
}

std::string DriveTimeline::TimeOfDayAt(double driveSecond) const {
    const auto place = PlaceAt(driveSecond);
    if (!place)
        return {};
    const auto start = StartOfName(recordings_[static_cast<std::size_t>(place->Recording)].Name);
    if (!start)
        return {};
    // Example: a start of 23:59 (1439 minutes) and 75.6 seconds in give 86340 + 75 = 86415, which
    // wraps to 15 and is shown as 00:00:15.
    const long long seconds =
        (start->Minutes * 60LL + static_cast<long long>(std::floor(place->Second))) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string DriveTimeline::DateAt(double driveSecond) const {
    const auto place = PlaceAt(driveSecond);
    if (!place)
        return {};
    const auto start = StartOfName(recordings_[static_cast<std::size_t>(place->Recording)].Name);
    // The date comes from the same name reading as the time, so a name with an hour above 23 gives
    // no date either.
    return start ? start->Date : std::string();
}

std::string DriveTimeline::HoverText(double driveSecond) const {
    const auto place = PlaceAt(driveSecond);
    if (!place)
        return {};
    const std::string time = TimeOfDayAt(driveSecond);
    const std::string name =
        RecordingBaseName(recordings_[static_cast<std::size_t>(place->Recording)].Name);
    return time.empty() ? name : time + " \u00b7 " + name;
}

std::string DriveTimeline::PlaceText(int index) const {
    if (index < 0 || index >= RecordingCount())
        return {};
    return RecordingBaseName(recordings_[static_cast<std::size_t>(index)].Name) + " \u00b7 " +
           std::to_string(index + 1) + " of " + std::to_string(RecordingCount());
}

DriveRange DriveTimeline::MomentAround(double driveSecond) const {
    const double length = Length();
    // A position that is not a number counts as the drive's start.
    const double t = std::isnan(driveSecond) ? 0.0 : std::clamp(driveSecond, 0.0, length);
    double start = t - MomentSecondsBefore;
    double end = t + MomentSecondsAfter;
    // Overflow past the start is added to the end. Example: in a 100 s drive, t = 5 gives -15..15,
    // then 0..30.
    if (start < 0) {
        end -= start;
        start = 0;
    }
    // Overflow past the end shifts the window back, and the final max keeps the start at 0 for a
    // drive shorter than 30 s. Example: length 25 and t = 20 give 0..30, then -5..25, returned as
    // 0..25.
    if (end > length) {
        start -= end - length;
        end = length;
    }
    return {std::max(start, 0.0), end};
}

DriveRange DriveTimeline::Within(double from, double to) const {
    const double length = Length();
    // An end that is not a number counts as 0; each end is clamped to the drive.
    auto inside = [length](double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, length); };
    const double a = inside(from);
    const double b = inside(to);
    return {std::min(a, b), std::max(a, b)};
}

void DriveTimeline::SetReadable(int index, bool readable) {
    recordings_.at(static_cast<std::size_t>(index)).Readable = readable;
}

void DriveTimeline::SetEvents(int index, std::span<const int> seconds) {
    // Recording() throws std::out_of_range for a bad index before starts_ is indexed unchecked.
    const int length = Recording(index).Seconds;
    const int start = starts_[static_cast<std::size_t>(index)];
    // The drive's events stay one sorted list: this recording's part is the
    // run between its start and the next recording's.
    const auto from = std::lower_bound(events_.begin(), events_.end(), start);
    // The run stops before start + length, so a 0-second recording owns no events and the next
    // recording's events stay. Example: starts 0 and 60 with lengths 60 and 30 make recording 1
    // own events 60..89.
    const auto to = std::lower_bound(from, events_.end(), start + length);
    std::vector<int> own;
    // Seconds outside 0..length-1 are dropped; the rest become drive seconds and are sorted and
    // deduplicated.
    for (const int second : seconds)
        if (second >= 0 && second < length)
            own.push_back(start + second);
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    // Erasing the old run and inserting at its place keeps events_ sorted, since every new second
    // lies inside the same run's bounds.
    const auto at = events_.erase(from, to);
    events_.insert(at, own.begin(), own.end());
}

std::optional<int> DriveTimeline::NextEventAfter(int driveSecond) const {
    // upper_bound skips an event at driveSecond itself, so stepping from one event moves on to the
    // next; PreviousEventBefore's lower_bound excludes it the same way.
    const auto it = std::upper_bound(events_.begin(), events_.end(), driveSecond);
    if (it == events_.end())
        return std::nullopt;
    return *it;
}

std::optional<int> DriveTimeline::PreviousEventBefore(int driveSecond) const {
    const auto it = std::lower_bound(events_.begin(), events_.end(), driveSecond);
    if (it == events_.begin())
        return std::nullopt;
    return *(it - 1);
}

} // namespace vireo
