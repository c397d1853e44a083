/*
 * Resets the store before a load and caps implausible speeds once the GPS slots are converted.
 * ResetForLoad clears every slot and counter. ApplySpeedPlausibility rescans the speed texts and
 * rebuilds MaxSpeed from them.
 */
#include "track/TrackStore.h"

#include "base/NumberText.h"
#include "base/Rounding.h"

#include <algorithm>
#include <limits>

namespace vireo {

namespace {
// NaN marks a slot with no speed or course.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
} // namespace

void TrackStore::ResetForLoad() {
    MapHasTrack = false;
    CurSec = 0;
    MaxSpeed = 0;
    GpsCount = 0;
    GsCount = 0;
    for (int s = 0; s <= LastSlot; ++s) {
        for (SlotArray<std::string>* texts :
             {&GpsTime, &GpsLatRaw, &GpsNS, &GpsLonRaw, &GpsEW, &GpsKnots, &GpsCourse, &GpsLat,
              &GpsLon, &GpsSpeed, &GpsDate})
            texts->Unchecked(s).clear();
        GpsSec.Unchecked(s) = 0.0;
        // The G-sensor texts go back to "0", not to empty.
        GsX.Unchecked(s) = "0";
        GsY.Unchecked(s) = "0";
        GsZ.Unchecked(s) = "0";
        Position.Unchecked(s) = kNoPoint;
        SpeedKmh.Unchecked(s) = kNoValue;
        Course.Unchecked(s) = kNoValue;
        GSensor.Unchecked(s) = {};
    }
}

void ApplySpeedPlausibility(TrackStore& store, int lastSlot) {
    store.MaxSpeed = 0;
    // A negative lastSlot runs no loop and leaves MaxSpeed 0.
    const int last = std::min(lastSlot, LastSlot);
    for (int s = 0; s <= last; ++s) {
        std::string& speed = store.GpsSpeed.Unchecked(s);
        if (speed.empty())
            continue;
        const double value = NumericValue(speed);
        // The negated test also skips NaN. MaxSpeed never passes 500, so every speed above 500
        // reaches the branch below: with 40, 600 and 55, slot 1 becomes "0" and MaxSpeed ends at
        // 55.
        if (!(value > store.MaxSpeed))
            continue;
        if (value > 500.0) {
            speed = "0";
            store.SpeedKmh.Unchecked(s) = 0.0;
        } else {
            // Half-even rounding turns 62.5 into 62.
            store.MaxSpeed = static_cast<std::int16_t>(RoundHalfEven(value));
        }
    }
}

} // namespace vireo
