#include "TrackExport.h"

#include "base/NumberText.h"
#include "track/Hex2Dec.h"
#include "track/MapTrack.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vireo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A CSV field as RFC 4180 wants it: quoted when it holds a comma, a quote or
// a line end.
void PutCsvField(std::ostream& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

// Only printable ASCII goes into XML names; anything else becomes "_" so
// the document stays valid UTF-8 whatever bytes a file name holds.
std::string XmlText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += (c >= 0x20 && c < 0x7f) ? c : '_';
        }
    }
    return escaped;
}

// True for a plain decimal ("-25.03539"); the converted coordinates of odd
// logs can carry an exponent or two signs, which neither GPX nor KML accepts.
bool IsPlainDecimal(std::string_view text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t intStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == intStart)
        return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == fracStart)
            return false;
    }
    return i == text.size();
}

struct Point {
    int slot;
    std::string_view lat;
    std::string_view lon;
};

std::vector<Point> ExportPoints(const TrackStore& store, int lastSecond, int firstSecond = 0) {
    std::vector<Point> points;
    ForEachMapTrackPoint(store, firstSecond, lastSecond, [&](int slot) {
        const std::string& lat = store.GpsLat[slot];
        const std::string& lon = store.GpsLon[slot];
        // "-0.000000" is the no-position placeholder of a southern or
        // western whole degree, not a point on the equator.
        if (lat == "-0.000000" || lon == "-0.000000")
            return;
        if (!IsPlainDecimal(lat) || !IsPlainDecimal(lon))
            return;
        // A place on the map, as the texts written say it; GPX wants the
        // longitude below 180.
        const GeoPoint point{NumericValue(lat), NumericValue(lon)};
        if (!IsPlace(point) || point.lon == 180.0)
            return;
        points.push_back({slot, lat, lon});
    });
    return points;
}

int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsSixDigitTime(std::string_view time) {
    return time.size() == 6 && AllDigits(time);
}

// A recording's name as its CSV field. The recorder's eight digits go as they
// are. Any other name (a log renamed on the card) is data a spreadsheet must
// not act on, as the time field is kept to six digits for: printable ASCII
// only (a right-to-left override would turn the rest of the row around), and
// a quote before a first character that would begin a formula.
std::string CsvRecordingName(std::string_view name) {
    if (name.size() == 8 && AllDigits(name))
        return std::string(name);
    std::string field;
    if (!name.empty() && std::string_view("=+-@\t\r").find(name.front()) != std::string_view::npos)
        field += '\'';
    for (const char c : name)
        field += (c >= 0x20 && c < 0x7f) ? c : '_';
    return field;
}

// "YYYY-MM-DDThh:mm:ssZ" from the sentence's date (ddmmyy) and time
// (hhmmss), or empty when either is not a real date or time. Two-digit years
// below 80 are taken as 20yy, the others as 19yy.
std::string UtcTime(std::string_view date, std::string_view time) {
    if (date.size() != 6 || !AllDigits(date) || !IsSixDigitTime(time))
        return {};
    const int day = TwoDigits(date, 0);
    const int month = TwoDigits(date, 2);
    const int yy = TwoDigits(date, 4);
    const int year = yy < 80 ? 2000 + yy : 1900 + yy;
    const int hour = TwoDigits(time, 0);
    const int minute = TwoDigits(time, 2);
    const int second = TwoDigits(time, 4);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return {};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return {};
    if (hour > 23 || minute > 59 || second > 59)
        return {};
    char text[64]; // room for any int, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour,
                  minute, second);
    return text;
}

constexpr std::string_view kCsvColumns =
    "second,utc_time,latitude,longitude,speed_kmh,course_deg,gx,gy,gz";

// The rows of one recording from `firstSecond` on; with a `recording`, each
// begins with it.
void WriteCsvRows(const TrackStore& store, int lastSecond,
                  std::optional<std::string_view> recording, std::ostream& out,
                  int firstSecond = 0) {
    if (store.GpsCount <= 0)
        return;
    const int last = std::min(lastSecond, LastSlot);
    const std::string name = recording ? CsvRecordingName(*recording) : std::string();
    for (int s = std::max(firstSecond, 0); s <= last; ++s) {
        if (recording) {
            PutCsvField(out, name);
            out << ',';
        }
        out << s << ',';
        // Six digits (hhmmss) or nothing: whatever else a side log holds there
        // could start a formula or hold direction controls in a spreadsheet.
        if (IsSixDigitTime(store.GpsTime[s]))
            out << store.GpsTime[s];
        for (const auto* texts :
             {&store.GpsLat, &store.GpsLon, &store.GpsSpeed, &store.GpsCourse}) {
            out << ',';
            PutCsvField(out, (*texts)[s]);
        }
        for (const auto* axis : {&store.GsX, &store.GsY, &store.GsZ})
            out << ',' << GeneralNumberText(Hex2Dec((*axis)[s]) * 0.0156, '.');
        out << '\n';
    }
}

void WriteGpxHead(std::string_view name, std::ostream& out) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"vireo-export\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
           "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
           "  <trk>\n"
           "    <name>"
        << XmlText(name) << "</name>\n";
}

void WriteGpxSegment(const TrackStore& store, int lastSecond, std::ostream& out,
                     int firstSecond = 0) {
    out << "    <trkseg>\n";
    if (store.GpsCount > 0) {
        for (const Point& p : ExportPoints(store, lastSecond, firstSecond)) {
            out << "      <trkpt lat=\"" << p.lat << "\" lon=\"" << p.lon << '"';
            const std::string time = UtcTime(store.GpsDate[p.slot], store.GpsTime[p.slot]);
            if (time.empty())
                out << "/>\n";
            else
                out << "><time>" << time << "</time></trkpt>\n";
        }
    }
    out << "    </trkseg>\n";
}

void WriteGpxTail(std::ostream& out) {
    out << "  </trk>\n"
           "</gpx>\n";
}

void WriteKmlHead(std::string_view name, std::ostream& out) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
           "  <Document>\n"
           "    <name>"
        << XmlText(name) << "</name>\n";
}

// One recording's Placemark: a LineString, or a Point for a lone point,
// nothing without a point. With `timeSpan`, the times of its first and last
// timed points as the Placemark's TimeSpan (a LineString has no times of its
// own).
void WriteKmlPlacemark(const TrackStore& store, int lastSecond, std::string_view name,
                       bool timeSpan, std::ostream& out, int firstSecond = 0) {
    std::vector<Point> points;
    if (store.GpsCount > 0)
        points = ExportPoints(store, lastSecond, firstSecond);
    if (points.empty())
        return;
    const std::string title = XmlText(name);
    out << "    <Placemark>\n      <name>" << title << "</name>\n";
    if (timeSpan) {
        std::string begin;
        std::string end;
        for (const Point& p : points) {
            std::string time = UtcTime(store.GpsDate[p.slot], store.GpsTime[p.slot]);
            if (time.empty())
                continue;
            if (begin.empty())
                begin = time;
            end = std::move(time);
        }
        if (!begin.empty())
            out << "      <TimeSpan><begin>" << begin << "</begin><end>" << end
                << "</end></TimeSpan>\n";
    }
    // A KML LineString needs two points; a lone point is written as a Point.
    if (points.size() == 1) {
        out << "      <Point>\n        <coordinates>" << points[0].lon << ',' << points[0].lat
            << ",0</coordinates>\n      </Point>\n    </Placemark>\n";
        return;
    }
    out << "      <LineString>\n        <tessellate>1</tessellate>\n        "
           "<coordinates>\n";
    for (const Point& p : points)
        out << "          " << p.lon << ',' << p.lat << ",0\n";
    out << "        </coordinates>\n      </LineString>\n    </Placemark>\n";
}

void WriteKmlTail(std::ostream& out) {
    out << "  </Document>\n"
           "</kml>\n";
}

} // namespace

std::string UtcTimeText(std::string_view date, std::string_view time) {
    return UtcTime(date, time);
}

void WriteTrackCsv(const TrackStore& store, int lastSecond, std::ostream& out) {
    out << kCsvColumns << '\n';
    WriteCsvRows(store, lastSecond, std::nullopt, out);
}

void WriteTrackGpx(const TrackStore& store, int lastSecond, std::string_view name,
                   std::ostream& out) {
    WriteGpxHead(name, out);
    WriteGpxSegment(store, lastSecond, out);
    WriteGpxTail(out);
}

void WriteTrackKml(const TrackStore& store, int lastSecond, std::string_view name,
                   std::ostream& out) {
    WriteKmlHead(name, out);
    WriteKmlPlacemark(store, lastSecond, name, false, out);
    WriteKmlTail(out);
}

DriveExport::DriveExport(ExportFormat format, std::string_view name, std::ostream& out)
    : format_(format), out_(out) {
    switch (format_) {
    case ExportFormat::Csv:
        out_ << "recording," << kCsvColumns << '\n';
        break;
    case ExportFormat::Gpx:
        WriteGpxHead(name, out_);
        break;
    case ExportFormat::Kml:
        WriteKmlHead(name, out_);
        break;
    }
}

void DriveExport::Add(const TrackStore& store, int lastSecond, std::string_view recording,
                      int firstSecond) {
    switch (format_) {
    case ExportFormat::Csv:
        WriteCsvRows(store, lastSecond, recording, out_, firstSecond);
        break;
    case ExportFormat::Gpx:
        WriteGpxSegment(store, lastSecond, out_, firstSecond);
        break;
    case ExportFormat::Kml:
        WriteKmlPlacemark(store, lastSecond, recording, true, out_, firstSecond);
        break;
    }
}

void DriveExport::Finish() {
    if (format_ == ExportFormat::Gpx)
        WriteGpxTail(out_);
    else if (format_ == ExportFormat::Kml)
        WriteKmlTail(out_);
}

} // namespace vireo
