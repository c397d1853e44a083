// Feeds arbitrary bytes to the side-log reader as a log, with a video length
// taken from the first bytes, and checks what every load must leave
// behind whatever the log holds.

#include "map/MapPageText.h"
#include "playback/ReadoutText.h"
#include "track/LineSplitter.h"
#include "track/LogReader.h"
#include "track/MapTrack.h"
#include "track/TrackStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, int slot, const std::string& text) {
    std::fprintf(stderr, "invariant broken: %s at slot %d: \"%s\"\n", what, slot, text.c_str());
    std::abort();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What the conversion can write: the placeholder with or without "-", or a
// number text with "." as its one decimal mark: up to two signs (the
// hemisphere's and the raw text's own), digits, ".", then at most six
// characters of the number's general format (digits, or an exponent).
bool IsCoordinateText(const std::string& text) {
    if (text == "0.000000" || text == "-0.000000")
        return true;
    std::size_t i = 0;
    while (i < text.size() && i < 2 && text[i] == '-')
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == digits || i >= text.size() || text[i] != '.')
        return false;
    const std::string_view tail = std::string_view(text).substr(i + 1);
    if (tail.size() > 6)
        return false;
    return std::all_of(tail.begin(), tail.end(),
                       [](char c) { return IsDigit(c) || c == 'E' || c == '+' || c == '-'; });
}

bool IsWholeNumberText(const std::string& text) {
    if (text.empty())
        return false;
    // Whole numbers are plain digits; very large ones use the exponent form.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsDigit(c) || c == '-' || c == '.' || c == 'E' || c == '+';
    });
}

// A read-out text as the labels receive it: one line, no longer than the
// longest line the reader keeps plus the read-out's own words.
bool IsReadoutText(const std::string& text) {
    return text.size() <= 2 * vireo::LineSplitter::kMaxLineBytes + 16 &&
           text.find_first_of("\r\n") == std::string::npos;
}

void CheckReadout(const vireo::TrackStore& store, int slot) {
    for (const char* separator : {"", ":"}) {
        const vireo::GpsReadoutTexts texts = vireo::MakeGpsReadout(store, slot, separator);
        for (const std::string* text :
             {&texts.Speed, &texts.Latitude, &texts.Longitude, &texts.Heading})
            if (!IsReadoutText(*text))
                Fail("read-out text", slot, text->substr(0, 200));
        if (!vireo::IsSlot(slot) && (texts.Latitude != vireo::kNoLatitudeText ||
                                     texts.Longitude != vireo::kNoLongitudeText ||
                                     !texts.Speed.empty() || !texts.Heading.empty()))
            Fail("a second past the slots shows a value", slot, texts.Latitude);
    }
}

// A converted slot's numbers say what its texts say: the page writes each
// coordinate's number as the reader wrote its text, and only a text with
// two signs ("--11.42387") is no number.
void CheckNumbers(const vireo::TrackStore& store, int slot) {
    const vireo::GeoPoint p = store.Position[slot];
    for (const auto& [number, text] :
         {std::pair{p.lat, &store.GpsLat[slot]}, std::pair{p.lon, &store.GpsLon[slot]}}) {
        if (std::isnan(number)) {
            if (text->substr(0, 2) != "--")
                Fail("a coordinate without a number", slot, *text);
            continue;
        }
        std::string written;
        vireo::MapPageText::AppendCoordinate(written, number);
        if (written != *text)
            Fail("the page writes another coordinate than the text", slot, *text + " " + written);
    }
    if (std::isnan(store.SpeedKmh[slot]) || std::isnan(store.Course[slot]))
        Fail("a converted slot without speed or course", slot, store.GpsSpeed[slot]);
}

// Whatever the log holds reaches the map page only as coordinates: the
// route's items are points whose texts are the slots' texts (or NaN), and
// the page holds no more markup or quotes than its template.
void CheckMapPage(const vireo::TrackStore& store, int slot) {
    static const vireo::MapPageText text;
    static const std::string empty =
        text.Page(std::vector<vireo::GeoPoint>{}, vireo::GeoPoint{0.0, 0.0});
    const std::string page = text.Page(store.MapTrack, store.Position[slot]);
    for (const char c : {'<', '>', '"', '\'', '\\', '`'})
        if (std::count(page.begin(), page.end(), c) != std::count(empty.begin(), empty.end(), c))
            Fail("map page markup", slot, std::string(1, c));
    std::size_t items = 0;
    for (std::size_t at = page.find("new google.maps.LatLng("); at != std::string::npos;
         at = page.find("new google.maps.LatLng(", at + 1))
        ++items;
    if (items != store.MapTrack.size() + 2) // the centre and the marker too
        Fail("map route items", slot, std::to_string(items));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto store = std::make_unique<vireo::TrackStore>();
    static vireo::LogReader reader;
    if (size < 3)
        return 0;
    // Mostly short videos, which keep the runs fast; a first byte of 0xFF
    // takes any 16-bit length from the next two, negative and above 3000
    // included.
    const auto recSeconds =
        data[0] == 0xFF
            ? static_cast<std::int16_t>(static_cast<std::uint16_t>(data[1] | (data[2] << 8)))
            : static_cast<std::int16_t>(data[0] >> 1);
    const std::string_view log(reinterpret_cast<const char*>(data) + 3, size - 3);

    store->ResetForLoad();
    const auto result = reader.ReadBytes(log, recSeconds, *store, (data[0] & 1) ? ',' : '.');

    if (store->GpsCount < 0 || store->GpsCount > vireo::SlotCount)
        Fail("GpsCount outside the slots", store->GpsCount, "");
    if (store->GsCount < 0 || store->GsCount > vireo::SlotCount)
        Fail("GsCount outside the slots", store->GsCount, "");
    if (store->GpsCount > 0) {
        const int last =
            std::min<int>(vireo::LastSlot, std::max<int>(recSeconds, store->GpsCount - 1));
        for (int s = 0; s <= last; ++s) {
            if (!IsCoordinateText(store->GpsLat[s]))
                Fail("GpsLat", s, store->GpsLat[s]);
            if (!IsCoordinateText(store->GpsLon[s]))
                Fail("GpsLon", s, store->GpsLon[s]);
            if (!IsWholeNumberText(store->GpsSpeed[s]))
                Fail("GpsSpeed", s, store->GpsSpeed[s]);
            if (!IsWholeNumberText(store->GpsCourse[s]))
                Fail("GpsCourse", s, store->GpsCourse[s]);
            if (store->GpsSec[s] != s)
                Fail("GpsSec", s, "");
            CheckNumbers(*store, s);
        }
        vireo::ApplySpeedPlausibility(*store, store->GpsCount);
        if (store->MaxSpeed < 0 || store->MaxSpeed > 500)
            Fail("MaxSpeed", store->MaxSpeed, "");
        const auto track = vireo::BuildMapTrack(*store, store->GpsCount - 1, store->MapTrack);
        if (track.HasPoint == store->MapTrack.empty())
            Fail("map track and its flag disagree", track.LastSlot, "");
        CheckMapPage(*store, track.LastSlot);
        for (int s : {0, last, last / 2, vireo::LastSlot + 1, int{recSeconds}})
            if (s >= 0 && (s <= last || !vireo::IsSlot(s)))
                CheckReadout(*store, s);
    } else if (!store->GpsLat[0].empty()) {
        Fail("slot 0 converted without a GPS record", 0, store->GpsLat[0]);
    }
    // Without a census line nothing is stored, G-sensor lines included.
    if (!result.CensusFoundGps && (store->GsCount != 0 || store->GsX[0] != "0"))
        Fail("G-sensor stored without a census line", 0, store->GsX[0]);
    return 0;
}
