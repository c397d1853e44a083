/*
 * Builds the read-out's strings from a second count, a course text and one slot of the track
 * store, with no window access. The time texts share the two-digit minutes and seconds form, and
 * MakeGpsReadout joins each coordinate through CoordinateReadout.
 */
#include "playback/ReadoutText.h"

#include "base/NumberText.h"
#include "track/Hex2Dec.h"

#include <charconv>
#include <cmath>

namespace vireo {

namespace {} // namespace

std::string Format_PlayTime(int seconds, std::string_view totalText) {
    // Negative counts read as 0.
    const int s = seconds < 0 ? 0 : seconds;
    std::string text;
    text.reserve(8 + totalText.size());
    // Example: 65 seconds with total "03:10" gives "01:05/03:10".
    AppendTwoDigitText(text, s / 60);
    text.push_back(':');
    AppendTwoDigitText(text, s % 60);
    text.push_back('/');
    text.append(totalText);
    return text;
}

std::string ClockText(int seconds, std::string_view totalText) {
    const int s = seconds < 0 ? 0 : seconds;
    std::string text;
    AppendTwoDigitText(text, s / 60);
    text.push_back(':');
    AppendTwoDigitText(text, s % 60);
    text.append(" / ");
    // An empty total shows as "00:00", unlike Format_PlayTime, which appends it as it is.
    text.append(totalText.empty() ? std::string_view("00:00") : totalText);
    return text;
}

std::optional<double> CourseDegrees(std::string_view course) {
    // Only spaces are trimmed, at both ends.
    while (!course.empty() && course.front() == ' ')
        course.remove_prefix(1);
    while (!course.empty() && course.back() == ' ')
        course.remove_suffix(1);
    if (course.empty())
        return std::nullopt;
    // Written with "." by the receiver; a "," from a decimal-comma locale
    // reads the same.
    std::string text(course);
    // Every comma becomes a point before parsing.
    for (char& c : text)
        if (c == ',')
            c = '.';
    double degrees = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), degrees);
    // The whole text must parse and be finite: "12abc", "inf" and "nan" give nothing.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(degrees))
        return std::nullopt;
    // fmod keeps the sign: -90 gives -90, then 270; 450 gives 90.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

std::string CoordinateReadout(std::string_view hemisphere, std::string_view raw,
                              std::string_view separator, std::string_view placeholder) {
    // The placeholder carries neither the hemisphere given nor the separator.
    if (raw.empty())
        return std::string(placeholder);
    std::string text;
    text.reserve(hemisphere.size() + separator.size() + raw.size());
    text.append(hemisphere).append(separator).append(raw);
    return text;
}

GpsReadoutTexts MakeGpsReadout(const TrackStore& store, int slot, std::string_view separator) {
    GpsReadoutTexts texts;
    // Outside the slots, speed and heading stay empty.
    if (!IsSlot(slot)) {
        texts.Latitude = kNoLatitudeText;
        texts.Longitude = kNoLongitudeText;
        return texts;
    }
    texts.Speed = store.GpsSpeed[slot] + store.SpeedUnit;
    texts.Latitude =
        CoordinateReadout(store.GpsNS[slot], store.GpsLatRaw[slot], separator, kNoLatitudeText);
    texts.Longitude =
        CoordinateReadout(store.GpsEW[slot], store.GpsLonRaw[slot], separator, kNoLongitudeText);
    texts.Heading = store.GpsCourse[slot] + " Deg";
    return texts;
}

std::string GSensorReadout(std::string_view hex, char decimalSeparator) {
    // Example: a Hex2Dec value of 64 gives 0.9984.
    return GeneralNumberText(static_cast<double>(Hex2Dec(hex)) * 0.0156, decimalSeparator);
}

} // namespace vireo
