/*
 * Builds side-log text in memory, one line at a time. Every builder appends its line through Line,
 * which adds CR LF and returns the writer so that calls can chain. RmcSentence joins the text
 * fields and passes the body to NmeaSentence, which adds "$" and the checksum.
 */
#include "track/SideLogWriter.h"

#include "track/NmeaChecksum.h"

#include <cstdio>

namespace vireo {

std::string RmcSentence(const RmcFields& f) {
    const int s = f.SecondOfDay;
    char clock[16];
    // 3725 seconds gives "010205"; the % 100 keeps the hours to two digits.
    std::snprintf(clock, sizeof clock, "%02d%02d%02d", s / 3600 % 100, s / 60 % 60, s % 60);
    // ".000" follows either clock, so Clock must hold hhmmss alone.
    return NmeaSentence("GPRMC," + (f.Clock.empty() ? std::string(clock) : f.Clock) + ".000," +
                        f.Status + "," + f.Latitude + "," + f.LatitudeHemisphere + "," +
                        f.Longitude + "," + f.LongitudeHemisphere + "," + f.Knots + "," + f.Course +
                        "," + f.Date + ",,,A");
}

std::string DegreesMinutes(double value, int degreeDigits) {
    // The cast cuts toward zero: 25.5 gives 25 degrees and 30 minutes, written "2530.0000"; 121.5
    // with three digits gives "12130.0000".
    const int degrees = static_cast<int>(value);
    const double minutes = (value - degrees) * 60.0;
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, degrees, minutes);
    return text;
}

SideLogWriter& SideLogWriter::Rmc(const RmcFields& fields) {
    return Line(RmcSentence(fields));
}

SideLogWriter& SideLogWriter::GSensor(int step, int x, int y, int z) {
    char line[48];
    // Masking with 0xFF writes each axis as one byte, so -1 becomes "FF".
    std::snprintf(line, sizeof line, "$GS,%07d,%02X%02X%02X,00", step, x & 0xFF, y & 0xFF,
                  z & 0xFF);
    return Line(line);
}

SideLogWriter& SideLogWriter::Event() {
    return Line("$AE,0000,0000");
}

SideLogWriter& SideLogWriter::Line(std::string_view text) {
    text_ += text;
    text_ += "\r\n";
    return *this;
}

} // namespace vireo
