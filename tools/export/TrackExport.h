#pragma once
// Writes a loaded track in formats other programs read: CSV for
// spreadsheets, GPX 1.1 for GPS tools, KML 2.2 for globe viewers. The store
// must hold a completed load (log read, plausibility pass applied).

#include "track/TrackStore.h"

#include <ostream>
#include <string>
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

// "YYYY-MM-DDThh:mm:ssZ", as the GPX and KML times, from a record's date
// (ddmmyy) and time (hhmmss); "" when either is not a real date or time.
std::string UtcTimeText(std::string_view date, std::string_view time);

enum class ExportFormat { Csv, Gpx, Kml };

// Several recordings (a drive) as one file, written one recording at a time
// so that a drive of any length needs one track store only:
//   CSV  one header, then every recording's rows, each led by a `recording`
//        column with the recording's name;
//   GPX  one track named `name`, one segment per recording (empty when it
//        has no point), points with their UTC time where the record has a
//        date;
//   KML  one document named `name`, one Placemark per recording with a
//        point, named after it, its line (or lone point) and the TimeSpan of
//        its first and last timed points.
class DriveExport {
public:
    // Writes the file's head.
    DriveExport(ExportFormat format, std::string_view name, std::ostream& out);
    // The next recording: its loaded store (as for the single writers), its
    // last second and its name; with `firstSecond`, only the seconds from
    // there on (a clip's range).
    void Add(const TrackStore& store, int lastSecond, std::string_view recording,
             int firstSecond = 0);
    // Writes the file's tail; call once after the last Add.
    void Finish();

private:
    ExportFormat format_;
    std::ostream& out_;
};

} // namespace vireo
