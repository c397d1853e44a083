#pragma once
// A loaded recording in the track store without a side log: one GPS record
// per second with a moving position, a speed that rises by 7 km/h a second
// (wrapping at 120) and fixed G-sensor bytes.

#include "track/TrackStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vireo::test {

inline int DriveSpeed(int slot) {
    return slot * 7 % 120;
}

inline std::string Printed(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Fills slots 0..max(recSeconds, gpsCount - 1) of `store` as the log reader
// leaves them; GpsCount = gpsCount, MapHasTrack when there is a record.
inline void FillDrive(TrackStore& store, int recSeconds, int gpsCount,
                      const std::string& totalText = "01:00") {
    store.ResetForLoad();
    const int last = std::min(std::max(recSeconds, gpsCount - 1), LastSlot);
    for (int s = 0; s <= last; ++s) {
        const int record = std::min(s, std::max(gpsCount - 1, 0)); // carried forward
        if (s < gpsCount)
            store.GpsTime[s] = Printed("0930%02d", s % 60);
        store.GpsLatRaw[s] = Printed("2503.%04d", 5390 + record);
        store.GpsNS[s] = "N";
        store.GpsLonRaw[s] = Printed("12130.%04d", 2000 + record);
        store.GpsEW[s] = "E";
        store.GpsLat[s] = Printed("25.%06d", 50000 + record);
        store.GpsLon[s] = Printed("121.%06d", 500000 + record);
        // The numbers beside the texts, with more digits than the texts'
        // six decimals show, as a side log's positions have.
        store.Position[s] = {25.0500001 + record * 1e-6, 121.5000001 + record * 1e-6};
        store.GpsSpeed[s] = std::to_string(DriveSpeed(record));
        store.GpsCourse[s] = std::to_string(record % 360);
        store.GpsSec[s] = s;
        store.GsX[s] = "10";
        store.GsY[s] = "FF";
        store.GsZ[s] = "40";
    }
    store.RecSeconds = static_cast<std::int16_t>(recSeconds);
    store.GpsCount = static_cast<std::int16_t>(gpsCount);
    store.MapHasTrack = gpsCount > 0;
    store.RecTotalText = totalText;
    store.SpeedUnit = " Km/H";
    store.SliderSeconds = static_cast<std::int16_t>(recSeconds);
}

inline std::unique_ptr<TrackStore> MakeDrive(int recSeconds, int gpsCount,
                                             const std::string& totalText = "01:00") {
    auto store = std::make_unique<TrackStore>();
    FillDrive(*store, recSeconds, gpsCount, totalText);
    return store;
}

} // namespace vireo::test
