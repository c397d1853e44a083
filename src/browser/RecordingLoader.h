#pragma once
// The loader: makes the recording of the picked row the loaded one. It
// stops a playing video, takes the row's length and names from the
// recording table, sets up the position bar, draws the chart's grid, reads
// the side log into the track store, writes the map page with the route,
// shows the first second's read-out, draws the speed trace and its axis and
// opens the video in the player without starting it. The list view stays
// disabled meanwhile.

#include "browser/ListActivity.h"
#include "browser/RecordingTable.h"
#include "playback/MoviePlayer.h"
#include "track/LogReader.h"
#include "track/TrackStore.h"

#include "track/SpeedAxisTexts.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vireo {

// Width of one second on the position bar, in twips: the bar's width cut
// to a whole number of twips per second, or 1 when the bar has no width or
// the recording is shorter than a second.
std::int16_t SliderSecondWidth(double sliderWidthTwips, std::int16_t sliderSeconds);

// The two files of a loaded recording.
struct RecordingPaths {
    std::string Video;   // the listed file itself
    std::string SideLog; // "" when the recording has no side log
};
// folder + "/" + the listed name for the video, FindSideLog for the side
// log. The video is opened by the name the file list gave (12110930.ASF):
// the loader's extension ".asf" names no file on a file system that tells
// the cases apart.
RecordingPaths FindRecordingPaths(const std::string& folder, const std::string& listedFile);

// What the loader needs of the window besides the player, the store, the
// reader and the table.
class RecordingLoaderHost {
public:
    virtual ~RecordingLoaderHost() = default;

    // The list view: its number of rows, the row of its selected item
    // (counted from 0; -1 when none is selected), Enabled, HideSelection.
    virtual int ListRowCount() = 0;
    virtual int SelectedRow() = 0;
    virtual void SetListEnabled(bool enabled) = 0;
    virtual void SetListHideSelection(bool hide) = 0;

    // The folder the listed files are in (the folder list's path).
    virtual std::string FolderPath() = 0;
    // Where the recording's files are; the window passes FindRecordingPaths.
    virtual RecordingPaths PathsOf(const std::string& folder, const std::string& listedFile) = 0;

    // Play state (1 playing) and the end flag of the playback controls;
    // MapReady of the map.
    virtual int PlayState() = 0;
    virtual void SetPlayEnded(bool ended) = 0;
    virtual void SetMapReady(bool ready) = 0;

    // The position bar: Max = seconds, Value = 0, SelLength = the value
    // read back. Its width in twips.
    virtual void SetUpSlider(std::int16_t seconds) = 0;
    virtual double SliderWidthTwips() = 0;

    // The chart.
    virtual void ClearChart() = 0;
    virtual void Draw_ChartGrid() = 0;
    virtual void Set_SpeedAxis() = 0;
    virtual void Draw_SpeedTrace() = 0; // load form
    virtual void SetAxisTexts(const SpeedAxisTexts& texts) = 0;
    // CurSec = 0 and the chart cursor to the chart's left edge.
    virtual void ResetPlaybackCursor() = 0;

    // The read-outs: the hidden G-sensor labels emptied; the GPS read-out
    // of a slot; the speed, heading and coordinate labels emptied.
    virtual void ClearGsReadout() = 0;
    virtual void Show_GpsReadout(int slot, const std::string& separator) = 0;
    virtual void ClearGpsReadout() = 0;

    // True when the player has played on into the recording being loaded:
    // the video is open and playing already, so the load leaves the
    // player alone (no stop, no opening).
    virtual bool VideoPlaysOn() { return false; }

    // The map page and the browser's refresh.
    virtual bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) = 0;
    virtual void Refresh2() = 0;
};

class RecordingLoader {
public:
    RecordingLoader(TrackStore& track, LogReader& reader, const RecordingTable& table,
                    ListActivity& activity, MoviePlayer& player, RecordingLoaderHost& host);

    // The whole load for the selected row (a click on a row of the
    // recording list). Returns false, having changed nothing, when the list
    // has no rows, no row is selected or a load is already running.
    // `decimalSeparator` is the user's, for the reader.
    bool LoadSelected(char decimalSeparator);

private:
    void ReadSideLog(const std::string& sideLog, char decimalSeparator);
    void ShowTrack();

    TrackStore& track_;
    LogReader& reader_;
    const RecordingTable& table_;
    ListActivity& activity_;
    MoviePlayer& player_;
    RecordingLoaderHost& host_;
};

} // namespace vireo
