/*
 * Turns the player's Duration and a name's hour and minute texts into the list's whole seconds,
 * END TIME and TOTAL texts.
 */
#include "browser/RecordingTimes.h"

#include "base/Int16.h"
#include "base/NumberText.h"
#include "base/Rounding.h"

namespace vireo {

namespace {

// Two digits from the start of the text, or 0 when the text does not start
// with two digits.
int TwoDigitValue(std::string_view text) {
    if (text.size() < 2)
        return 0;
    const char a = text[0];
    const char b = text[1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return 0;
    return 10 * (a - '0') + (b - '0');
}

} // namespace

std::optional<std::int16_t> SecondsFromDuration(double duration) {
    if (!(duration > 0))
        return std::nullopt;
    // A rounded length that ToInt16 cannot give is kept as 0, so the row is still listed.
    return ToInt16(RoundHalfEven(duration)).value_or(std::int16_t{0});
}

std::string Get_EndTime(std::int16_t Seconds, std::string_view HourText,
                        std::string_view MinuteText) {
    if (Seconds < 1) {
        std::string unchanged(HourText);
        unchanged.append(":").append(MinuteText);
        return unchanged;
    }
    int Hour = TwoDigitValue(HourText);
    int Minute = TwoDigitValue(MinuteText);
    // Only whole minutes count and leftover seconds are dropped: 09:30 lasting 185 s gives minute
    // 30 + 3, so 09:33.
    Minute += Seconds / 60;
    // 23:50 lasting 900 s gives minute 65, which becomes 5, and hour 24, which wraps to 0: 00:05.
    if (Minute >= 60) {
        Minute -= 60;
        Hour += 1;
        if (Hour >= 24)
            Hour -= 24;
    }
    return TwoDigitText(Hour) + ":" + TwoDigitText(Minute);
}

std::string TotalText(std::int16_t seconds) {
    return MinutesSecondsText(seconds);
}

} // namespace vireo
