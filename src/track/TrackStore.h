#pragma once
// The telemetry of the one loaded recording: one slot per second of video
// (0 to 3000) of raw and converted GPS texts and G-sensor texts, with their values as numbers
// beside them, plus the per-recording values the loader, chart, readout and map share.
//
// The store is big (about 1.5 MB of string headers), so the window owns one
// on the heap and keeps it for its whole life; a load only overwrites texts,
// and since every text of a slot is short it stays inside the string's own
// buffer, so a load allocates nothing per slot.

#include "base/GeoPoint.h"
#include "track/GSensorSample.h"
#include "track/SlotArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vireo {

struct TrackStore {
    TrackStore() { MapTrack.reserve(SlotCount); }
    TrackStore(const TrackStore&) = delete;
    TrackStore& operator=(const TrackStore&) = delete;

    // GPS arrays. Raw texts as the sentence writes them, then the converted
    // ones the readout and the map use.
    SlotArray<std::string> GpsTime;   // hhmmss after the sentence's first comma; empty = no record
    SlotArray<std::string> GpsLatRaw; // ddmm.mmmm
    SlotArray<std::string> GpsNS;     // "N" or "S"
    SlotArray<std::string> GpsLonRaw; // dddmm.mmmm
    SlotArray<std::string> GpsEW;     // "E" or "W"
    SlotArray<std::string> GpsKnots;  // speed over ground, knots
    SlotArray<std::string> GpsCourse; // course as written, then whole degrees
    SlotArray<std::string> GpsLat;    // decimal degrees, "." always, "0.000000" = no position
    SlotArray<std::string> GpsLon;
    SlotArray<std::string> GpsSpeed; // km/h, whole number text
    SlotArray<double> GpsSec;        // the slot's own second, for the chart

    // The date field (ddmmyy) of the sentence stored in the slot. Only the
    // export tool reads it (for GPX times); the viewer ignores it.
    SlotArray<std::string> GpsDate;

    // G-sensor arrays: two hexadecimal digits each, read with Hex2Dec.
    SlotArray<std::string> GsX;
    SlotArray<std::string> GsY;
    SlotArray<std::string> GsZ;

    // The same values as numbers, filled by the reader beside the texts:
    // what the map, the chart and the G-sensor events compute with.
    // Position: the converted coordinates in decimal degrees, the number
    // GpsLat and GpsLon show before they are cut to six decimals; +0.0 where
    // the text is "0.000000" (no position), -0.0 for "-0.000000", NaN where
    // the text is no number (a raw text with a sign of its own in the
    // southern or western half) or the slot was not converted.
    SlotArray<GeoPoint> Position;
    SlotArray<double> SpeedKmh;       // GpsSpeed's value; NaN where GpsSpeed is empty
    SlotArray<double> Course;         // GpsCourse's value once converted, degrees; NaN before
    SlotArray<GSensorSample> GSensor; // Hex2Dec of GsX, GsY, GsZ

    // Per-recording values.
    std::int16_t RecSeconds = 0;     // video length in whole seconds
    std::int16_t GpsCount = 0;       // accepted GPS records, in slots 0..GpsCount-1 (at most 3001)
    std::int16_t GsCount = 0;        // G-sensor records, in slots 0..GsCount-1 (at most 3001)
    std::int16_t CurSec = 0;         // second the readout shows
    std::vector<GeoPoint> MapTrack;  // the map track's points (see MapTrack.h)
    bool MapHasTrack = false;        // a point went into MapTrack during this load
    std::int16_t MaxSpeed = 0;       // highest plausible GpsSpeed
    std::int16_t SpeedScale = 0;     // chart: twips per km/h
    double SecWidth = 0.0;           // chart: twips per second
    std::int16_t LastReadoutSec = 0; // last second the readout showed
    std::int16_t RecIndex = 0;       // row of the loaded recording
    std::string RecBase;             // first 8 characters of its file name
    std::string RecVideoExt;         // ".asf"
    std::string RecTotalText;        // its TOTAL text
    std::int16_t SliderSeconds = 0;  // = RecSeconds
    std::int16_t SliderSecWidth = 0; // twips per second on the position bar
    std::string SpeedUnit;           // " Km/H", set at start-up

    // What the loader does to the store before it reads a side log:
    // MapHasTrack False, CurSec and MaxSpeed 0, GpsCount and GsCount 0, and
    // every slot 0..3000 cleared: GPS texts (the date too) empty, GpsSec 0,
    // GsX/GsY/GsZ "0", and their numbers alike (no position, speed or
    // course: NaN; G-sensor 0). Clearing every slot, not only the first 500 or 1000,
    // keeps a shorter recording from showing the position and route of the
    // one loaded before it. Capacity of every text is kept.
    void ResetForLoad();
};

// The loader's plausibility pass: MaxSpeed = 0, then for each slot 0..lastSlot
// (clamped to 0..3000) whose GpsSpeed is not empty and reads above MaxSpeed, a
// speed above 500 km/h becomes "0" (and its SpeedKmh 0) and any other sets
// MaxSpeed to it, rounded.
// The loader passes GpsCount as lastSlot.
void ApplySpeedPlausibility(TrackStore& store, int lastSlot);

} // namespace vireo
