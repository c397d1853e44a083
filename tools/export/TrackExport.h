#pragma once
// Writes a loaded track in formats other programs read: CSV for
// spreadsheets, GPX 1.1 for GPS tools, KML 2.2 for globe viewers. The store
// must hold a completed load (log read, plausibility pass applied).

#include "track/TrackStore.h"

#include <ostream>
#include <string_view>

namespace vireo {

// Header and one row per slot 0..lastSecond (at most 3000); only the header
// when the store holds no GPS record.
void WriteTrackCsv(const TrackStore& store, int lastSecond, std::ostream& out);

// The points of the map track over slots 0..lastSecond as one GPX track or
// one KML line, named `name`. Points whose coordinate is a placeholder or not
// a valid latitude/longitude are left out, so the file always validates.
void WriteTrackGpx(const TrackStore& store, int lastSecond, std::string_view name,
                   std::ostream& out);
void WriteTrackKml(const TrackStore& store, int lastSecond, std::string_view name,
                   std::ostream& out);

} // namespace vireo
