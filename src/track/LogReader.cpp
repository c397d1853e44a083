#include "track/LogReader.h"

#include "base/NumberText.h"
#include "base/Rounding.h"
#include "track/Hex2Dec.h"
#include "track/NmeaChecksum.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::string_view kNoPosition = "0.000000";

// Characters `start` (1-based, as the log's columns are counted) to
// start + length - 1, or fewer when the text is shorter.
std::string_view Mid(std::string_view text, std::size_t start, std::size_t length) {
    if (start == 0 || start > text.size())
        return {};
    return text.substr(start - 1, length);
}

// The text strictly between two commas, or the placeholder when either is
// missing.
std::string_view Field(std::string_view text, std::size_t open, std::size_t close,
                       std::string_view placeholder) {
    if (open == 0 || close == 0 || close <= open)
        return placeholder;
    return text.substr(open, close - open - 1);
}

// The two characters after "*" must be `x` as two upper-case hexadecimal
// digits, with a leading zero below 10 hexadecimal.
bool ChecksumMatches(std::string_view record, std::size_t star, unsigned x) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char expected[2] = {kHex[(x >> 4) & 15u], kHex[x & 15u]};
    return record.substr(star + 1, 2) == std::string_view(expected, 2);
}

// Reads a regular file in pieces. Opening without blocking and refusing
// anything but a regular file keeps a FIFO or a device named like a side log
// from stalling the window.
class FileSource {
public:
    FileSource(const std::string& path, std::string& chunk) : path_(path), chunk_(chunk) {}

    template <class OnPiece> bool Pass(OnPiece&& onPiece) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        if (chunk_.size() != kChunkSize)
            chunk_.resize(kChunkSize);
        for (;;) {
            const ssize_t n = ::read(fd, chunk_.data(), chunk_.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0)
                return true;
            if (!onPiece(std::string_view(chunk_.data(), static_cast<std::size_t>(n))))
                return true; // the reader has seen enough
        }
    }

private:
    const std::string& path_;
    std::string& chunk_;
};

class MemorySource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

    template <class OnPiece> bool Pass(OnPiece&& onPiece) {
        onPiece(bytes_);
        return true;
    }

private:
    std::string_view bytes_;
};

// Writes `value` in the general number format and returns the number that
// text shows (the format writes NaN and infinities as "0").
double AssignNumber(std::string& out, double value) {
    GeneralNumberText(value, '.', out);
    return std::isfinite(value) ? value : 0.0;
}

// Whether the general number format, written with this separator, still
// shows its decimals: a separator that is a digit, a sign or the exponent's
// letter hides them.
bool MarksDecimals(char decimalSeparator) {
    return !(decimalSeparator >= '0' && decimalSeparator <= '9') && decimalSeparator != '-' &&
           decimalSeparator != '+' && decimalSeparator != 'E';
}

} // namespace

std::string_view RecordText(std::string_view line) {
    // The two common cases first: they need no search.
    if (line.size() >= 2 && line[1] == '$')
        return line.substr(1);
    if (!line.empty() && line[0] == '$')
        return line;
    const std::size_t dollar = line.find('$');
    if (dollar == std::string_view::npos)
        return {};
    return line.substr(dollar + 1);
}

double ConvertCoordinate(std::string_view raw, bool negative, char decimalSeparator,
                         std::string& out) {
    const std::size_t point = raw.find('.');
    // A "." in the first two characters would leave the degrees a part of
    // negative length; such a text is read as no position, like one without
    // any ".".
    if (point == std::string_view::npos || point < 2) {
        out.assign(kNoPosition);
        return 0.0;
    }
    const std::size_t p = point + 1; // 1-based, as the rule counts
    const double degrees = NumericValue(raw.substr(0, p - 3));
    const double minutes = NumericValue(Mid(raw, p - 2, 7));
    const double value = degrees + ((minutes * 10000.0) / 60.0) / 10000.0;

    // The general number format cut after six decimals, whichever separator
    // the user writes decimals with: the text always has ".".
    out.clear();
    if (negative)
        out.push_back('-');
    if (!MarksDecimals(decimalSeparator) || !AppendCutSixDecimals(out, value)) {
        out.append(kNoPosition); // whole degrees: the text has no decimals to cut
        return negative ? -0.0 : 0.0;
    }
    // A raw text with a minus of its own in the southern or western half
    // shows two ("--11.42387"): no number.
    if (negative && value < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return negative ? -value : value;
}

void CompleteAndConvert(TrackStore& store, int lastSlot, char decimalSeparator) {
    const int last = std::min(lastSlot, LastSlot);

    // Completion: a slot without a time repeats the raw texts of the nearest
    // lower slot with one (empty texts when there is none). The source slot
    // is never written during this pass, so it serves as the carried set.
    int carried = -1;
    for (int s = 0; s <= last; ++s) {
        if (!store.GpsTime.Unchecked(s).empty()) {
            carried = s;
        } else {
            for (SlotArray<std::string>* raw : {&store.GpsLatRaw, &store.GpsNS, &store.GpsLonRaw,
                                                &store.GpsEW, &store.GpsKnots, &store.GpsCourse}) {
                if (carried >= 0)
                    raw->Unchecked(s).assign(raw->Unchecked(carried));
                else
                    raw->Unchecked(s).clear();
            }
        }
        store.GpsSec.Unchecked(s) = s;
    }

    for (int s = 0; s <= last; ++s) {
        GeoPoint& position = store.Position.Unchecked(s);
        position.lat =
            ConvertCoordinate(store.GpsLatRaw.Unchecked(s), store.GpsNS.Unchecked(s) == "S",
                              decimalSeparator, store.GpsLat.Unchecked(s));
        position.lon =
            ConvertCoordinate(store.GpsLonRaw.Unchecked(s), store.GpsEW.Unchecked(s) == "W",
                              decimalSeparator, store.GpsLon.Unchecked(s));
        std::string& knots = store.GpsKnots.Unchecked(s);
        std::string& course = store.GpsCourse.Unchecked(s);
        if (knots.empty())
            knots.assign("000.0");
        if (course.empty())
            course.assign("000.0");
        store.SpeedKmh.Unchecked(s) =
            AssignNumber(store.GpsSpeed.Unchecked(s), Cut(NumericValue(knots) * 1.852));
        store.Course.Unchecked(s) = AssignNumber(course, Cut(NumericValue(course)));
    }
}

LogReader::LogReader(EventPump pump) : pump_(std::move(pump)) {}

SideLogReadResult LogReader::Read(const std::string& path, std::int16_t recSeconds,
                                  TrackStore& store, char decimalSeparator) {
    FileSource source(path, chunk_);
    return Guarded(source, recSeconds, store, decimalSeparator);
}

SideLogReadResult LogReader::ReadBytes(std::string_view bytes, std::int16_t recSeconds,
                                       TrackStore& store, char decimalSeparator) {
    MemorySource source(bytes);
    return Guarded(source, recSeconds, store, decimalSeparator);
}

template <class Source>
SideLogReadResult LogReader::Guarded(Source& source, std::int16_t recSeconds, TrackStore& store,
                                     char decimalSeparator) {
    // Lines are bounded and the file is streamed, so this is only the last
    // guard: a log that still could not be held loads nothing rather than
    // ending the program.
    try {
        return Run(source, recSeconds, store, decimalSeparator);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    splitter_.Reset();
    store.GpsCount = 0;
    store.GsCount = 0;
    return {};
}

template <class Source>
SideLogReadResult LogReader::Run(Source& source, std::int16_t recSeconds, TrackStore& store,
                                 char decimalSeparator) {
    SideLogReadResult result;
    store.GpsCount = 0;
    store.GsCount = 0;

    // Census: only lines that begin with "$GPRMC" and are longer than 10
    // characters count; without one the log loads nothing, G-sensor lines
    // included. Only whether there is one matters, so the census ends at
    // the first.
    long long census = 0;
    auto countLine = [&census](std::string_view line) {
        if (line.size() > 10 && line.substr(0, 6) == "$GPRMC")
            ++census;
        return census == 0;
    };
    splitter_.Reset();
    bool firstPiece = true;
    const bool censusRead = source.Pass([&](std::string_view piece) {
        if (!firstPiece && pump_)
            pump_();
        firstPiece = false;
        return splitter_.Feed(piece, countLine);
    });
    if (census == 0)
        splitter_.Finish(countLine);
    if (!censusRead)
        return result;
    result.CensusFoundGps = census > 0;
    if (census == 0) {
        result.Readable = true;
        result.OverlongLines = splitter_.DroppedLines();
        return result;
    }

    // Record pass. The window may run other handlers before each line.
    auto storeLine = [this, &store](std::string_view line) {
        if (pump_)
            pump_();
        StoreLine(line, store);
    };
    splitter_.Reset();
    result.Readable =
        source.Pass([&](std::string_view piece) { return splitter_.Feed(piece, storeLine); });
    splitter_.Finish(storeLine);
    result.OverlongLines = splitter_.DroppedLines();

    if (store.GpsCount > 0)
        CompleteAndConvert(store, std::max<int>(recSeconds, store.GpsCount - 1), decimalSeparator);
    return result;
}

void LogReader::StoreLine(std::string_view line, TrackStore& store) {
    const std::string_view record = RecordText(line);
    if (record.substr(0, 3) == "$GS") {
        if (store.GsCount > LastSlot)
            return; // past the last slot: neither stored nor counted
        const int slot = store.GsCount;
        store.GsX.Unchecked(slot).assign(Mid(record, 13, 2));
        store.GsY.Unchecked(slot).assign(Mid(record, 15, 2));
        store.GsZ.Unchecked(slot).assign(Mid(record, 17, 2));
        store.GSensor.Unchecked(slot) = {Hex2Dec(store.GsX.Unchecked(slot)),
                                         Hex2Dec(store.GsY.Unchecked(slot)),
                                         Hex2Dec(store.GsZ.Unchecked(slot))};
        ++store.GsCount;
        return;
    }
    if (record.substr(0, 3) == "$AE")
        return;
    if (record.substr(0, 6) != "$GPRMC" || store.GpsCount > LastSlot)
        return;

    const std::size_t star = record.find('*');
    if (star == std::string_view::npos ||
        !ChecksumMatches(record, star, NmeaChecksum(record.substr(1, star - 1))))
        return;
    // The first ten commas, in one scan.
    std::size_t found[10];
    std::size_t count = 0;
    // A plain loop: the commas stand a few characters apart, too close for
    // a memchr call per comma to pay off.
    for (std::size_t at = 0; at < record.size() && count < 10; ++at)
        if (record[at] == ',')
            found[count++] = at + 1;

    // The comma searches of the field table: each search finds the comma
    // after the previous one, and after a search that found nothing the next
    // one starts over at the first character, so the positions run through
    // the commas found, then 0, then again.
    std::size_t comma[11] = {};
    for (std::size_t n = 1; n <= 10; ++n) {
        const std::size_t k = (n - 1) % (count + 1);
        comma[n] = k < count ? found[k] : 0;
    }

    const int slot = store.GpsCount;
    store.GpsTime.Unchecked(slot).assign(record.substr(comma[1], 6));
    store.GpsLatRaw.Unchecked(slot).assign(Field(record, comma[3], comma[4], "0000.0000"));
    store.GpsNS.Unchecked(slot).assign(Field(record, comma[4], comma[5], "N"));
    store.GpsLonRaw.Unchecked(slot).assign(Field(record, comma[5], comma[6], "00000.0000"));
    store.GpsEW.Unchecked(slot).assign(Field(record, comma[6], comma[7], "E"));
    store.GpsKnots.Unchecked(slot).assign(Field(record, comma[7], comma[8], "0"));
    store.GpsCourse.Unchecked(slot).assign(Field(record, comma[8], comma[9], "0.0"));
    // The date for the export tool: after the sentence's real ninth comma up
    // to the tenth or, in sentences that end with it, up to the "*". The
    // wrapped-around searches above would take another field for it in a
    // shortened sentence, so a sentence with fewer commas has no date.
    if (count >= 9 && found[8] <= star) {
        const std::size_t dateEnd = count >= 10 ? std::min(found[9], star + 1) : star + 1;
        store.GpsDate.Unchecked(slot).assign(Field(record, found[8], dateEnd, ""));
    } else {
        store.GpsDate.Unchecked(slot).clear();
    }
    ++store.GpsCount;
}

} // namespace vireo
