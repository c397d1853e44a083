#include "browser/Drives.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace vireo {

namespace {

// Minutes into the day of an "hh:mm" text; nothing for any other text. The
// texts come from the name and from Get_EndTime, so they are digits, but an
// hour like "99" from a hostile name just gives a time no other row meets.
std::optional<int> MinuteOfDay(std::string_view text) {
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    return hour * 60 + minute;
}

} // namespace

bool ContinuesDrive(const RecordingRow& previous, const RecordingRow& row) {
    if (row.AfterUnlisted || row.Date != previous.Date)
        return false;
    const std::optional<int> end = MinuteOfDay(previous.End);
    const std::optional<int> start = MinuteOfDay(row.Start);
    return end && start && std::abs(*start - *end) <= 1;
}

std::vector<int> DriveIds(std::span<const RecordingRow> rows) {
    std::vector<int> ids;
    ids.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0)
            ids.push_back(0);
        else
            ids.push_back(ids.back() + (ContinuesDrive(rows[i - 1], rows[i]) ? 0 : 1));
    }
    return ids;
}

std::vector<int> DriveIds(const RecordingTable& table, int rowCount) {
    const int count = std::clamp(rowCount, 0, ListEntryCount);
    std::vector<RecordingRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(table.Row(i));
    return DriveIds(rows);
}

Drives::Drives(std::vector<int> ids) : ids_(std::move(ids)) {}

Drives Drives::Of(const RecordingTable& table, int rowCount) {
    return Drives(DriveIds(table, rowCount));
}

std::optional<int> Drives::DriveOf(int row) const {
    if (!InList(row))
        return std::nullopt;
    return ids_[static_cast<std::size_t>(row)];
}

bool Drives::StartsDrive(int row) const {
    return InList(row) && (row == 0 || ids_[static_cast<std::size_t>(row - 1)] !=
                                           ids_[static_cast<std::size_t>(row)]);
}

std::optional<int> Drives::NextInDrive(int row) const {
    if (!InList(row) || !InList(row + 1) ||
        ids_[static_cast<std::size_t>(row + 1)] != ids_[static_cast<std::size_t>(row)])
        return std::nullopt;
    return row + 1;
}

std::optional<int> Drives::FirstOfDrive(int row) const {
    if (!InList(row))
        return std::nullopt;
    const int id = ids_[static_cast<std::size_t>(row)];
    // Ids do not decrease, so the drive's rows are one run.
    return static_cast<int>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

std::optional<int> Drives::LastOfDrive(int row) const {
    if (!InList(row))
        return std::nullopt;
    const int id = ids_[static_cast<std::size_t>(row)];
    return static_cast<int>(std::upper_bound(ids_.begin(), ids_.end(), id) - ids_.begin()) - 1;
}

} // namespace vireo
