/*
 * Turns the store's per-second G-sensor samples into ascending event seconds and answers lookups
 * on them. GSensorSeconds copies the recorded samples, GSensorEventSeconds marks the first second
 * of each run of jolts, and GSensorEvents keeps both lists for ValuesAt, NextAfter and
 * PreviousBefore.
 */
#include "track/GSensorEvents.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

double InG(std::int64_t steps) {
    return static_cast<double>(steps) * GSensorGPerStep;
}

// The change is counted in whole steps and only then turned into g, so that
// a change of n steps meets a threshold of n steps exactly, free of the
// rounding of a difference of two values in g.
bool Jolted(const GSensorSample& before, const GSensorSample& now, double threshold) {
    // Widening to 64 bits keeps the difference of two extreme int32 values from overflowing.
    auto change = [](std::int32_t a, std::int32_t b) {
        return InG(std::abs(std::int64_t{b} - std::int64_t{a}));
    };
    return change(before.X, now.X) >= threshold || change(before.Y, now.Y) >= threshold ||
           change(before.Z, now.Z) >= threshold;
}

} // namespace

std::vector<GSensorSample> GSensorSeconds(const TrackStore& store) {
    // The clamp means a negative count gives no samples and no sample past the slots is read.
    const int count = std::clamp<int>(store.GsCount, 0, SlotCount);
    std::vector<GSensorSample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    samples.assign(store.GSensor.begin(), store.GSensor.begin() + count);
    return samples;
}

std::vector<int> GSensorEventSeconds(std::span<const GSensorSample> samples, double thresholdG) {
    const double threshold =
        std::isfinite(thresholdG) && thresholdG > 0 ? thresholdG : DefaultEventG;
    std::vector<int> events;
    bool inEvent = false;
    for (std::size_t s = 1; s < samples.size(); ++s) {
        const bool jolted = Jolted(samples[s - 1], samples[s], threshold);
        // An event starts only where the second before did not jolt: jolts at seconds 3, 4 and 6
        // give events 3 and 6.
        if (jolted && !inEvent)
            events.push_back(static_cast<int>(s));
        inEvent = jolted;
    }
    return events;
}

std::string GSensorEventTip(const GSensorValues& values, char decimalSeparator) {
    return "G-sensor event\nX " + GeneralNumberText(values.X, decimalSeparator) + " g, Y " +
           GeneralNumberText(values.Y, decimalSeparator) + " g, Z " +
           GeneralNumberText(values.Z, decimalSeparator) + " g";
}

GSensorEvents::GSensorEvents(const TrackStore& store, int lastSecond, double thresholdG)
    : samples_(GSensorSeconds(store)) {
    events_ = GSensorEventSeconds(samples_, thresholdG);
    // Erasing keeps events_ ascending, which the binary searches below need.
    std::erase_if(events_, [&](int s) { return s > lastSecond; });
}

std::optional<GSensorValues> GSensorEvents::ValuesAt(int second) const {
    if (second < 0 || second >= static_cast<int>(samples_.size()))
        return std::nullopt;
    return samples_[static_cast<std::size_t>(second)].InG();
}

std::optional<int> GSensorEvents::NextAfter(int second) const {
    // upper_bound skips an event at `second` itself, so the result is strictly later.
    const auto it = std::upper_bound(events_.begin(), events_.end(), second);
    if (it == events_.end())
        return std::nullopt;
    return *it;
}

std::optional<int> GSensorEvents::PreviousBefore(int second) const {
    // lower_bound stops at the first event not before `second`; the one before it is strictly
    // earlier.
    const auto it = std::lower_bound(events_.begin(), events_.end(), second);
    if (it == events_.begin())
        return std::nullopt;
    return *(it - 1);
}

} // namespace vireo
