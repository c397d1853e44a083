#pragma once
// G-sensor events: the seconds of a recording where the car was jolted. The
// side log's $GS values are kept per second in the track store as signed
// bytes in hexadecimal; one step is 0.0156 g. A second is an event when, on
// any axis, its value differs from the second before by at least the
// threshold (either way); seconds in a row that pass are one event, marked at
// its first second. Second 0 has no second before it and is never an event.
//
// Only the seconds the log has records for count: a log without $GS lines,
// or with fewer of them than the video has seconds, gives no event past its
// last record (the store's cleared slots are not data).

#include "track/GSensorSample.h"
#include "track/TrackStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vireo {

inline constexpr double DefaultEventG = 0.5;

// The samples of seconds 0..GsCount-1 of the store.
std::vector<GSensorSample> GSensorSeconds(const TrackStore& store);

// The event seconds of `samples` (second i = samples[i]), ascending. A
// change counts when its size in g (steps times 0.0156) is at least
// `thresholdG`; a threshold that is not a number above 0 is taken as
// DefaultEventG.
std::vector<int> GSensorEventSeconds(std::span<const GSensorSample> samples,
                                     double thresholdG = DefaultEventG);

// The position bar's tooltip at an event: "G-sensor event", then the
// second's values in g in the general number format, on a second line
// ("X 0.7488 g, Y 0 g, Z 0.9984 g").
std::string GSensorEventTip(const GSensorValues& values, char decimalSeparator = '.');

// A recording's events and values, for the position bar's marks, its
// tooltip and the jump keys.
class GSensorEvents {
public:
    GSensorEvents() = default;
    // From the store after a load; events past `lastSecond` (the video's
    // length in seconds) are left out, since the bar ends there.
    GSensorEvents(const TrackStore& store, int lastSecond, double thresholdG = DefaultEventG);

    const std::vector<int>& Seconds() const { return events_; }
    // The values of `second`; nothing past the log's records.
    std::optional<GSensorValues> ValuesAt(int second) const;
    // The first event after `second`, the last before it; nothing when there
    // is none.
    std::optional<int> NextAfter(int second) const;
    std::optional<int> PreviousBefore(int second) const;

private:
    std::vector<GSensorSample> samples_;
    std::vector<int> events_;
};

} // namespace vireo
