/*
 * Checks a file name against the recorder's fixed pattern and, when it matches, cuts the list's
 * DATE and START TIME texts and the hour and minute fields out of fixed character positions.
 */
#include "browser/RecordingName.h"

namespace vireo {

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

bool IsRecordingName(std::string_view name) {
    if (name.size() != 12)
        return false;
    for (std::size_t k = 0; k < 8; ++k)
        if (!IsDigit(name[k]))
            return false;
    return name.substr(8) == ".ASF";
}

std::optional<RecordingNameTexts> ReadRecordingName(std::string_view name) {
    if (!IsRecordingName(name))
        return std::nullopt;
    RecordingNameTexts texts;
    // For 12110930.ASF: Date "12/11", StartTime "09:30", HourText "09", MinuteText "30".
    texts.Date.append(name.substr(0, 2)).append("/").append(name.substr(2, 2));
    texts.StartTime.append(name.substr(4, 2)).append(":").append(name.substr(6, 2));
    texts.HourText = name.substr(4, 2);
    texts.MinuteText = name.substr(6, 2);
    return texts;
}

} // namespace vireo
