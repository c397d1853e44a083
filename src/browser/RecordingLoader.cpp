#include "browser/RecordingLoader.h"

#include "base/Int16.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "browser/RecordingFiles.h"
#include "track/MapTrack.h"

namespace vireo {

namespace {

// Marks the load as running for as long as it is in scope. Should the load
// fail half-way, the list view still comes back with its selection shown,
// so the user can pick again.
class LoadScope {
public:
    LoadScope(ListActivity& activity, RecordingLoaderHost& host)
        : activity_(activity), host_(host) {}
    ~LoadScope() {
        try {
            End();
        } catch (...) {
        }
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

    void End() {
        if (ended_)
            return;
        ended_ = true;
        activity_.EndLoad();
        host_.SetListHideSelection(false);
        if (activity_.Idle())
            host_.SetListEnabled(true);
    }

private:
    ListActivity& activity_;
    RecordingLoaderHost& host_;
    bool ended_ = false;
};

} // namespace

std::int16_t SliderSecondWidth(double sliderWidthTwips, std::int16_t sliderSeconds) {
    if (!(sliderWidthTwips > 0) || sliderSeconds < 1)
        return 1;
    return ClampToInt16(Cut(sliderWidthTwips / sliderSeconds));
}

RecordingPaths FindRecordingPaths(const std::string& folder, const std::string& listedFile) {
    return {JoinRecordingPath(folder, listedFile), FindSideLog(folder, listedFile.substr(0, 8))};
}

RecordingLoader::RecordingLoader(TrackStore& track, LogReader& reader, const RecordingTable& table,
                                 ListActivity& activity, MoviePlayer& player,
                                 RecordingLoaderHost& host)
    : track_(track), reader_(reader), table_(table), activity_(activity), player_(player),
      host_(host) {}

bool RecordingLoader::LoadSelected(char decimalSeparator) {
    // 1. Nothing to load: an empty list, a click that selected no row, or a
    // load that is still running.
    const int rows = host_.ListRowCount();
    if (rows <= 0)
        return false;
    const int row = host_.SelectedRow();
    if (row < 0 || row >= rows || !RecordingTable::IsEntry(row))
        return false;
    if (!activity_.BeginLoad())
        return false;
    LoadScope load(activity_, host_);

    // 2.-5. The list waits; the read-outs, flags and chart start afresh.
    host_.SetListEnabled(false);
    host_.SetListHideSelection(true);
    host_.ClearGsReadout();
    track_.MapHasTrack = false;
    host_.SetPlayEnded(false);
    track_.CurSec = 0;
    track_.MaxSpeed = 0;
    host_.ClearChart();
    track_.ResetForLoad();

    // 6. A playing video stops before the store is rebuilt under it.
    const bool playsOn = host_.VideoPlaysOn();
    if (host_.PlayState() == 1 && !playsOn)
        player_.Stop();

    // 7.-9. The row's length and texts; the position bar.
    track_.RecIndex = static_cast<std::int16_t>(row);
    track_.RecSeconds = table_.ListSeconds[row];
    track_.RecTotalText = table_.ListTotal[row];
    host_.SetUpSlider(track_.RecSeconds);
    track_.SliderSeconds = track_.RecSeconds;
    track_.SliderSecWidth = SliderSecondWidth(host_.SliderWidthTwips(), track_.SliderSeconds);

    // 10. Every loaded recording gets a grid, side log or not.
    host_.ClearChart();
    host_.Draw_ChartGrid();

    // 11. Both paths are fixed now: the reader lets events run, and a folder
    // picked meanwhile must not change which video opens at the end.
    const std::string listedFile = table_.ListFile[row];
    track_.RecVideoExt = ".asf";
    track_.RecBase = listedFile.substr(0, 8);
    const RecordingPaths paths = host_.PathsOf(host_.FolderPath(), listedFile);

    // 12.-14. The side log, then the route, read-out and trace it gives.
    ReadSideLog(paths.SideLog, decimalSeparator);
    if (track_.GpsCount > 0) {
        ShowTrack();
    } else {
        host_.ClearGpsReadout();
        track_.MaxSpeed = 0;
    }

    // 15.-16. The axis texts whatever was read; the cursor home.
    host_.SetAxisTexts(MakeSpeedAxisTexts(track_.MaxSpeed));
    track_.CurSec = 0;
    host_.ResetPlaybackCursor();

    // 17. The video opens last, not started.
    player_.SetSetting(35, 0);
    player_.SetSetting(13, 1);
    player_.SetSetting(14, 0);
    player_.SetSetting(17, 1);
    if (!playsOn)
        player_.SetFileName(paths.Video);

    // 18. The list comes back.
    load.End();
    return true;
}

void RecordingLoader::ReadSideLog(const std::string& sideLog, char decimalSeparator) {
    if (!sideLog.empty())
        reader_.Read(sideLog, track_.RecSeconds, track_, decimalSeparator);
    else
        track_.GpsCount = 0;
    // The read-out has shown nothing of this recording yet; the load shows
    // slot 0 below, so the first report of second 0 need not show it again,
    // while any other second is shown. (Reset on every load, not only for a
    // log without GPS: the last second shown of the recording before would
    // otherwise skip that second of this one, e.g. after a seek.)
    track_.LastReadoutSec = 0;
    host_.SetMapReady(false);
    track_.MapHasTrack = false;
}

void RecordingLoader::ShowTrack() {
    const MapTrackResult route = BuildMapTrack(track_, track_.GpsCount - 1, track_.MapTrack);
    const int k = route.LastSlot;
    track_.MapHasTrack = route.HasPoint;
    host_.Print_googleMap(track_.MapTrack, track_.Position[k]);
    host_.Refresh2();

    track_.CurSec = 0;
    host_.Show_GpsReadout(0, "");

    ApplySpeedPlausibility(track_, track_.GpsCount);
    host_.Set_SpeedAxis();
    host_.Draw_SpeedTrace();
}

} // namespace vireo
