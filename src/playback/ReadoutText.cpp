#include "playback/ReadoutText.h"

#include "base/NumberText.h"
#include "track/Hex2Dec.h"

#include <charconv>

namespace vireo {

namespace {} // namespace

std::string Format_PlayTime(int seconds, std::string_view totalText) {
    const int s = seconds < 0 ? 0 : seconds;
    std::string text;
    text.reserve(8 + totalText.size());
    AppendTwoDigitText(text, s / 60);
    text.push_back(':');
    AppendTwoDigitText(text, s % 60);
    text.push_back('/');
    text.append(totalText);
    return text;
}

std::string CoordinateReadout(std::string_view hemisphere, std::string_view raw,
                              std::string_view separator, std::string_view placeholder) {
    if (raw.empty())
        return std::string(placeholder);
    std::string text;
    text.reserve(hemisphere.size() + separator.size() + raw.size());
    text.append(hemisphere).append(separator).append(raw);
    return text;
}

GpsReadoutTexts MakeGpsReadout(const TrackStore& store, int slot, std::string_view separator) {
    GpsReadoutTexts texts;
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
    return GeneralNumberText(static_cast<double>(Hex2Dec(hex)) * 0.0156, decimalSeparator);
}

} // namespace vireo
