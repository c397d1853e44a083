#pragma once
// The recorder names every video after the moment it started: two two-digit
// date fields, the hour and the minute, then ".ASF" (for example
// 12110930.ASF). Only files named that way are recordings; the list reads
// their DATE and START TIME straight from the name.

#include <optional>
#include <string>
#include <string_view>

namespace vireo {

// The texts the list takes from a recording's name.
struct RecordingNameTexts {
    std::string Date;       // characters 1-2, "/", characters 3-4 ("12/11")
    std::string StartTime;  // characters 5-6, ":", characters 7-8 ("09:30")
    std::string HourText;   // characters 5-6
    std::string MinuteText; // characters 7-8
};

// Exactly 12 characters: eight digits "0" to "9", ".", then "ASF" in upper
// case. A lower-case ".asf" is not the recorder's and is not listed.
bool IsRecordingName(std::string_view name);

// The texts of a recording's name, nothing when the name is not one.
std::optional<RecordingNameTexts> ReadRecordingName(std::string_view name);

} // namespace vireo
