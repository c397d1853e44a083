#pragma once
// A side log as the recorder writes it, built line by line: per second a
// $GPRMC sentence with its checksum, a $GS line of the G-sensor, now and
// then an $AE line; CR LF line ends. The demo generator, the tests and the
// benchmarks make their logs with it. Fields are text, as in the log, so a
// log can hold any value a damaged card might.

#include <string>
#include <string_view>

namespace vireo {

struct RmcFields {
    int SecondOfDay = 0; // written as hhmmss.000
    std::string Clock;   // hhmmss as it stands instead, when not empty
    std::string Status = "A";
    std::string Latitude = "2500.0000"; // ddmm.mmmm
    std::string LatitudeHemisphere = "N";
    std::string Longitude = "12130.0000"; // dddmm.mmmm
    std::string LongitudeHemisphere = "E";
    std::string Knots = "0.0";
    std::string Course = "0.0";
    std::string Date = "111226"; // ddmmyy
};

// "$GPRMC,…*CS" without the line end.
std::string RmcSentence(const RmcFields& fields);

// Degrees as the log writes them: ddmm.mmmm (degreeDigits 2) or dddmm.mmmm (3).
std::string DegreesMinutes(double degrees, int degreeDigits);

class SideLogWriter {
public:
    SideLogWriter& Rmc(const RmcFields& fields);
    // "$GS,<step, seven digits>,<X Y Z as two hex digits each>,00".
    SideLogWriter& GSensor(int step, int x, int y, int z);
    // "$AE,0000,0000": the recorder's mark of a G-sensor event.
    SideLogWriter& Event();
    // Any line as it stands (a damaged one, say), with the line end.
    SideLogWriter& Line(std::string_view text);

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace vireo
