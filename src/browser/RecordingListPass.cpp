#include "browser/RecordingListPass.h"

#include "browser/RecordingFiles.h"
#include "browser/RecordingName.h"
#include "browser/RecordingTimes.h"

#include <exception>

namespace vireo {

namespace {

// Marks the pass as running for as long as it is in scope, also when an
// exception leaves it, so the list view cannot stay disabled for good.
class PassScope {
public:
    PassScope(ListActivity& activity, RecordingListHost& host)
        : activity_(activity), host_(host), ticket_(activity.BeginPass()) {}
    ~PassScope() {
        try {
            End();
        } catch (...) {
        }
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

    bool Superseded() const { return activity_.Superseded(ticket_); }
    // The user cannot pick a row while the tables are incomplete.
    void DisableList() {
        host_.SetListEnabled(false);
        listDisabled_ = true;
    }
    // The pass is over: a list view it disabled comes back unless a load or
    // another pass still works on the list.
    void End() {
        if (ended_)
            return;
        ended_ = true;
        activity_.EndPass();
        if (listDisabled_ && activity_.Idle())
            host_.SetListEnabled(true);
    }

private:
    ListActivity& activity_;
    RecordingListHost& host_;
    unsigned ticket_;
    bool listDisabled_ = false;
    bool ended_ = false;
};

// Runs one step of the pass; a step that fails is skipped and the pass goes
// on with the next one.
template <class Step> void Skipping(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

RecordingListPass::RecordingListPass(RecordingTable& table, ListActivity& activity,
                                     MoviePlayer& player, RecordingListHost& host)
    : table_(table), activity_(activity), player_(player), host_(host) {}

int RecordingListPass::Build_RecordingList(ListPassMode mode) {
    const bool folderChange = mode == ListPassMode::FolderChange;
    if (folderChange) {
        player_.SetFileName("");
        host_.ClearRows();
        Skipping([&] { host_.ClearChart(); });
    }

    int rows = 0;
    int unlisted = 0;
    bool superseded = false;
    // A recording that did not open lies between the last row and the next.
    bool afterUnlisted = false;
    const std::vector<std::string> entries = host_.FileEntries();
    // Every pass, also one with nothing to list, takes over from a pass that
    // is still running (the user picked another folder while it yielded):
    // that one must not go on adding its folder's rows to this folder's list.
    PassScope pass(activity_, host_);
    if (!entries.empty()) {
        const std::string folder = host_.FolderPath();
        pass.DisableList();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const std::string& name = entries[k];
            if (name.empty())
                continue;
            // The video area stays hidden while the files are opened one
            // after the other, so none of them is shown or played.
            if (folderChange && player_.VideoVisible())
                player_.SetVideoVisible(false);
            if (!RecordingTable::IsEntry(rows)) {
                // The list is full. The rest are counted by their names
                // only: opening each would take as long as the list did.
                for (std::size_t rest = k; rest < entries.size(); ++rest)
                    if (ReadRecordingName(entries[rest]))
                        ++unlisted;
                break;
            }
            bool listed = false;
            Skipping([&] { listed = ListEntry(folder, name, rows, mode, afterUnlisted); });
            if (!listed) {
                if (ReadRecordingName(name))
                    afterUnlisted = true;
                continue;
            }
            afterUnlisted = false;
            ++rows;
            if (folderChange) {
                Skipping([&] { host_.PumpEvents(); });
                // A folder change while events ran has started a new pass,
                // which owns the list now.
                if (pass.Superseded()) {
                    superseded = true;
                    break;
                }
            }
        }
    }
    pass.End();
    if (!superseded)
        Skipping([&] { host_.ShowUnlisted(unlisted); });

    if (folderChange) {
        Skipping([&] { host_.ResetPlaybackCursor(); });
        Skipping([&] { player_.SetVideoVisible(true); });
        Skipping([&] { host_.RedrawList(); });
    }
    return rows;
}

bool RecordingListPass::ListEntry(const std::string& folder, const std::string& name, int row,
                                  ListPassMode mode, bool afterUnlisted) {
    const std::optional<RecordingNameTexts> texts = ReadRecordingName(name);
    if (!texts)
        return false;
    const std::string path = JoinRecordingPath(folder, name);

    RecordingRow entry;
    if (host_.IsReadOnly(path).value_or(false))
        entry.Type = "R";
    else
        entry.Type = mode == ListPassMode::FolderChange ? " " : "O";
    entry.Date = texts->Date;
    entry.Start = texts->StartTime;

    player_.SetFileName(path);
    const std::optional<std::int16_t> seconds = SecondsFromDuration(player_.Duration());
    if (!seconds)
        return false;
    entry.Seconds = *seconds;
    entry.Total = TotalText(*seconds);
    entry.End = Get_EndTime(*seconds, texts->HourText, texts->MinuteText);
    entry.File = name;
    entry.AfterUnlisted = afterUnlisted;

    if (!table_.Store(row, entry))
        return false;
    host_.AppendRow({entry.Type, entry.Date, entry.Start, entry.End, entry.Total});
    return true;
}

} // namespace vireo
