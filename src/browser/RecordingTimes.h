#pragma once
// The length texts of the recording list: how many whole seconds a video
// lasts, the END TIME a recording reaches and the TOTAL text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vireo {

// A recording's length in whole seconds from the player's Duration: rounded
// (halves to the even neighbour). Nothing when the Duration is not above 0
// (the file did not open, so it is not listed). A length that does not fit
// 16 bits (above 32767 s) cannot be kept and gives 0: such a row is listed
// with TOTAL 00:00 and END TIME equal to its START TIME.
std::optional<std::int16_t> SecondsFromDuration(double duration);

// END TIME of a recording that starts at HourText:MinuteText and lasts
// Seconds: the whole minutes are added to the start minute, and one carry
// into the hour (which wraps once past 23) is made when the minute reaches
// 60. Below 1 second the start texts come back unchanged. A start text that
// is not two digits counts as 0.
std::string Get_EndTime(std::int16_t Seconds, std::string_view HourText,
                        std::string_view MinuteText);

// TOTAL text: minutes ":" seconds, each with a leading "0" below 10; the
// minutes are not limited to two digits (6000 s gives 100:00).
std::string TotalText(std::int16_t seconds);

} // namespace vireo
