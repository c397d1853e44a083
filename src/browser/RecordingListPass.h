#pragma once
// Build_RecordingList: turns the file list's entries into the rows of the
// recording list. Every entry named like a recording is opened in the movie
// player to learn its length, written into the recording table and shown as
// one row (TYPE, DATE, START TIME, END TIME, TOTAL).
//
// It runs when the user changes the folder and once at start-up. The
// start-up pass does not clear the list, the chart or the player (start-up
// has done that), does not hide the video area (the window is not shown
// yet), lets no events run between rows, marks writable files "O" instead
// of " ", and leaves the final resets to start-up.
//
// Every failing step of a file (attributes that cannot be read, a file the
// player cannot open) skips that file's failing part and the pass goes on,
// in both modes. Once the table is full (3001 rows) the pass stops: no
// further row could be shown, so no further file is opened. The entries left
// that are named like recordings are counted and the window tells the user
// how many were left out.

#include "browser/ListActivity.h"
#include "browser/RecordingTable.h"
#include "playback/MoviePlayer.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vireo {

enum class ListPassMode { FolderChange, StartUp };

// What the pass needs of the window besides the player and the table.
class RecordingListHost {
public:
    virtual ~RecordingListHost() = default;

    // The entries of the file list, in its order. The pass reads them once
    // when it starts, so a refresh of the file list while the pass lets
    // events run does not shift the entries under it.
    virtual std::vector<std::string> FileEntries() = 0;
    // The folder the entries are in (the folder list's path).
    virtual std::string FolderPath() = 0;
    // The read-only mark of a file (see IsReadOnlyFile).
    virtual std::optional<bool> IsReadOnly(const std::string& path) = 0;

    // The list view.
    virtual void ClearRows() = 0;
    // A new last row: TYPE as its text, then DATE, START TIME, END TIME and
    // TOTAL as sub-items 1 to 4.
    virtual void AppendRow(const std::array<std::string, 5>& texts) = 0;
    virtual void SetListEnabled(bool enabled) = 0;
    virtual void RedrawList() = 0;

    // The chart: clear its picture; CurSec = 0 and the chart cursor back to
    // the chart's left edge.
    virtual void ClearChart() = 0;
    virtual void ResetPlaybackCursor() = 0;

    // Lets pending window events run once.
    virtual void PumpEvents() = 0;

    // How many files named like recordings the full list left out; 0 when
    // none was (the note goes). Called once at the end of every pass that
    // was not superseded.
    virtual void ShowUnlisted(int count) = 0;
};

class RecordingListPass {
public:
    RecordingListPass(RecordingTable& table, ListActivity& activity, MoviePlayer& player,
                      RecordingListHost& host);

    // Runs one pass; returns the number of rows listed.
    int Build_RecordingList(ListPassMode mode);

private:
    // Lists one entry as row `row` when it is a recording; true when it did.
    // `afterUnlisted`: a recording before it could not be listed.
    bool ListEntry(const std::string& folder, const std::string& name, int row, ListPassMode mode,
                   bool afterUnlisted);

    RecordingTable& table_;
    ListActivity& activity_;
    MoviePlayer& player_;
    RecordingListHost& host_;
};

} // namespace vireo
