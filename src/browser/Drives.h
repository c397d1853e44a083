#pragma once
// Which rows of the recording list form one drive. The recorder cuts a drive
// into recordings of a few minutes that follow one another; in the list's
// order, a recording continues the drive of the row before it when both
// carry the same DATE and its START TIME lies within one minute (either
// way) of that row's END TIME, as the list computes them. Anything else
// starts a new drive: another date (also just past midnight or into the
// next month), a gap of two minutes or more, or a recording between the two
// that the list could not open (RecordingRow::AfterUnlisted).
//
// Rows are numbered as the recording table's entries: 0 is the list's first
// row.

#include "browser/RecordingTable.h"

#include <optional>
#include <span>
#include <vector>

namespace vireo {

// True when `row` continues the drive of `previous`, the row just before it.
bool ContinuesDrive(const RecordingRow& previous, const RecordingRow& row);

// The drive of every row: 0 for the first row's drive, counting up by one
// at each row that starts a new drive.
std::vector<int> DriveIds(std::span<const RecordingRow> rows);
// The same for the table's entries 0 to rowCount-1 (rowCount clamped to
// 0..3001).
std::vector<int> DriveIds(const RecordingTable& table, int rowCount);

// The drives of a list, for stepping through them.
class Drives {
public:
    Drives() = default;
    // From DriveIds' result (non-decreasing, starting at 0).
    explicit Drives(std::vector<int> ids);
    static Drives Of(const RecordingTable& table, int rowCount);

    int RowCount() const { return static_cast<int>(ids_.size()); }
    int DriveCount() const { return ids_.empty() ? 0 : ids_.back() + 1; }

    // The drive of `row`; nothing for a row that is not in the list.
    std::optional<int> DriveOf(int row) const;
    // True when `row` is the first of its drive (a boundary is drawn above
    // it, except for the list's first row).
    bool StartsDrive(int row) const;
    // The row after `row` when it belongs to the same drive; nothing at the
    // drive's last row or outside the list.
    std::optional<int> NextInDrive(int row) const;
    // The first and the last row of `row`'s drive; nothing outside the list.
    std::optional<int> FirstOfDrive(int row) const;
    std::optional<int> LastOfDrive(int row) const;

    const std::vector<int>& Ids() const { return ids_; }

private:
    bool InList(int row) const { return row >= 0 && row < RowCount(); }

    std::vector<int> ids_;
};

} // namespace vireo
