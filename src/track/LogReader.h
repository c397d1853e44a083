#pragma once
// Reads a recording's side log into the track store: a census pass that
// decides whether the log holds GPS sentences at all, a record pass that
// stores GPS and G-sensor records slot by slot, then the completion
// (carry-forward) and the conversion of the GPS slots for display and map.

#include "track/LineSplitter.h"
#include "track/TrackStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vireo {

struct SideLogReadResult {
    // Both passes could open the file and read it to its end.
    bool Readable = false;
    // The census found a line longer than 10 characters that begins with
    // "$GPRMC". Without one the record pass did not run and nothing was
    // stored, G-sensor lines included.
    bool CensusFoundGps = false;
    // Lines dropped unread because they were longer than any sentence
    // (LineSplitter::kMaxLineBytes), counted in the pass that read the file
    // to its end: the record pass, or the census when it found no GPS.
    long long OverlongLines = 0;
};

class LogReader {
public:
    // Lets pending window events run; the record pass calls it before each
    // line, and the census before each piece of 64 KiB after the first, so
    // a huge log without line ends does not freeze the window either. The
    // window passes one that processes its events; by default it does
    // nothing.
    using EventPump = std::function<void()>;

    explicit LogReader(EventPump pump = {});

    // Reads the side log at `path` into `store` for a video of `recSeconds`
    // seconds. Sets GpsCount and GsCount (never above 3001: records past slot
    // 3000 are neither stored nor counted), the GPS and G-sensor slots, then
    // completes and converts slots 0 to max(recSeconds, GpsCount - 1), never
    // past 3000. A file that cannot be opened or read leaves GpsCount 0; a
    // read error in the record pass keeps the records read before it. The
    // file is streamed: memory use does not grow with its size or with the
    // length of its lines. Exceptions of the pump pass through.
    // One reader serves one load at a time: the pump must not start another
    // load with the same reader.
    // `decimalSeparator` is the user's (UserDecimalSeparator()); GpsLat and
    // GpsLon use "." whatever it is.
    SideLogReadResult Read(const std::string& path, std::int16_t recSeconds, TrackStore& store,
                           char decimalSeparator = '.');

    // The same for a side log already in memory (tests, fuzzing, export).
    SideLogReadResult ReadBytes(std::string_view bytes, std::int16_t recSeconds, TrackStore& store,
                                char decimalSeparator = '.');

private:
    template <class Source>
    SideLogReadResult Guarded(Source& source, std::int16_t recSeconds, TrackStore& store,
                              char decimalSeparator);
    template <class Source>
    SideLogReadResult Run(Source& source, std::int16_t recSeconds, TrackStore& store,
                          char decimalSeparator);
    void StoreLine(std::string_view line, TrackStore& store);

    EventPump pump_;
    LineSplitter splitter_;
    std::string chunk_; // read buffer, kept between loads
};

// The record text of a line: from the second character when that is "$",
// else the whole line when it starts with "$", else what follows the first
// "$". Empty when the line has no "$".
std::string_view RecordText(std::string_view line);

// Completes and converts slots 0..lastSlot (clamped to 0..3000): slots
// without a time take the raw texts of the nearest lower slot with one, then
// every slot's raw texts become GpsLat, GpsLon, GpsSpeed and GpsCourse, and
// their numbers Position, SpeedKmh and Course.
void CompleteAndConvert(TrackStore& store, int lastSlot, char decimalSeparator);

// One raw coordinate (ddmm.mmmm or dddmm.mmmm) as decimal degrees text with
// "." and at most 6 decimals, cut; "-" in front when `negative` is true.
// "0.000000" without sign when the text has no "." or has it in its first
// two characters; "0.000000" with the sign when the degrees are whole.
// Returns the coordinate as a number, uncut and signed: 0.0 for
// "0.000000", -0.0 for "-0.000000", NaN when the text is no number (the raw
// text had a minus of its own and `negative` adds another).
double ConvertCoordinate(std::string_view raw, bool negative, char decimalSeparator,
                         std::string& out);

} // namespace vireo
