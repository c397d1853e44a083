/*
 * Gives the recording-browser tests hosts and a player that write each call as a text entry into
 * one shared CallLog, so a test can check the order of list-pass, loader and player steps.
 * LoggingPlayer, FakeListHost and FakeLoaderHost each keep only a reference to that log, so the
 * log must outlive them. The hosts keep the values they were given in public fields that a test
 * can preset or read back. TempFolder creates a fresh folder under the system temp path and
 * deletes it with its contents when destroyed. Only and IndexOf filter and search a finished log.
 */
#pragma once
// Stand-ins for the window in the recording browser's tests: a list host and
// a loader host that log every call, a player that logs into the same log,
// and a private temporary folder.

#include "browser/RecordingListPass.h"
#include "browser/RecordingLoader.h"
#include "playback/FakeMoviePlayer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vireo::test {

using CallLog = std::vector<std::string>;

// A FakeMoviePlayer whose calls also go into a log shared with the host, so
// tests see the order of player and window steps together.
class LoggingPlayer : public FakeMoviePlayer {
public:
    explicit LoggingPlayer(CallLog& log) : log_(log) {}
    // Logs before throwing, so a failed open still shows in the log; when throwOn matches, the
    // base class never receives the file name.
    void SetFileName(const std::string& path) override {
        log_.push_back("FileName " + path);
        if (!throwOn.empty() && throwOn == path)
            throw std::runtime_error("player failed");
        FakeMoviePlayer::SetFileName(path);
    }
    void Stop() override {
        log_.push_back("Stop");
        FakeMoviePlayer::Stop();
    }
    void SetVideoVisible(bool visible) override {
        log_.push_back(visible ? "Visible 1" : "Visible 0");
        FakeMoviePlayer::SetVideoVisible(visible);
    }
    void SetSetting(int id, int value) override {
        log_.push_back("Setting " + std::to_string(id) + "=" + std::to_string(value));
        FakeMoviePlayer::SetSetting(id, value);
    }
    // Path on which SetFileName throws std::runtime_error; while it is empty, no call throws.
    std::string throwOn;

private:
    CallLog& log_;
};

class FakeListHost : public RecordingListHost {
public:
    explicit FakeListHost(CallLog& log) : log_(log) {}

    std::vector<std::string> entries;
    std::string folder = "/rec";
    std::map<std::string, bool> readOnly; // path -> mark; other paths: not readable
    // Five column texts per row, in append order; ClearRows empties it.
    std::vector<std::array<std::string, 5>> rows;
    bool listEnabled = true;
    // Runs on every PumpEvents after the log entry, letting a test change state between steps of a
    // pass.
    std::function<void()> onPump;

    // Each call is logged, so a test can count how often a pass read the entries; the vector is
    // returned by value.
    std::vector<std::string> FileEntries() override {
        log_.push_back("FileEntries");
        return entries;
    }
    std::string FolderPath() override { return folder; }
    std::optional<bool> IsReadOnly(const std::string& path) override {
        const auto it = readOnly.find(path);
        if (it == readOnly.end())
            return std::nullopt;
        return it->second;
    }
    void ClearRows() override {
        log_.push_back("ClearRows");
        rows.clear();
    }
    void AppendRow(const std::array<std::string, 5>& texts) override {
        // One entry per row with the five texts joined by '|', e.g.
        // {"R","12/11","09:32","09:32","00:02"} logs "AppendRow R|12/11|09:32|09:32|00:02".
        log_.push_back("AppendRow " + texts[0] + "|" + texts[1] + "|" + texts[2] + "|" + texts[3] +
                       "|" + texts[4]);
        rows.push_back(texts);
    }
    void SetListEnabled(bool enabled) override {
        log_.push_back(enabled ? "ListEnabled 1" : "ListEnabled 0");
        listEnabled = enabled;
    }
    void RedrawList() override { log_.push_back("RedrawList"); }
    void ClearChart() override { log_.push_back("ClearChart"); }
    void ResetPlaybackCursor() override { log_.push_back("ResetPlaybackCursor"); }
    void PumpEvents() override {
        log_.push_back("Pump");
        if (onPump)
            onPump();
    }
    // Kept apart from the log: every pass ends with it.
    void ShowUnlisted(int count) override { unlistedShown.push_back(count); }
    std::vector<int> unlistedShown;

private:
    CallLog& log_;
};

// A private temporary folder, removed again at the end.
class TempFolder {
public:
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string;
    // on failure path_ stays empty and the destructor removes nothing.
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vireo-browser-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            // Gives the owner full rights first so that remove_all can delete a folder whose
            // permissions a test narrowed; errors go into ignored, so the destructor never throws.
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = path_ + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk once the path is returned; a failed open goes unreported.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string path_;
};

// Entries of a log that start with `prefix`, in order.
inline CallLog Only(const CallLog& log, const std::string& prefix) {
    // rfind starting at 0 only matches at the front, so Only(log, "Setting") keeps "Setting 3=1"
    // but not "FileName Setting".
    CallLog picked;
    for (const std::string& call : log)
        if (call.rfind(prefix, 0) == 0)
            picked.push_back(call);
    return picked;
}

// Position of the first entry equal to `call`, -1 when it is missing.
inline int IndexOf(const CallLog& log, const std::string& call) {
    // Linear scan from the start, so with repeated entries the earliest wins; comparing two
    // results checks call order.
    for (std::size_t k = 0; k < log.size(); ++k)
        if (log[k] == call)
            return static_cast<int>(k);
    return -1;
}

} // namespace vireo::test

namespace vireo::test {

class FakeLoaderHost : public RecordingLoaderHost {
public:
    explicit FakeLoaderHost(CallLog& log) : log_(log) {}

    // The defaults describe an empty list with no row selected (-1); tests set these before
    // running the loader.
    int rowCount = 0;
    int selectedRow = -1;
    bool listEnabled = true;
    bool hideSelection = false;
    std::string folder;
    int playState = 0;
    bool playEnded = true;
    bool mapReady = true;
    double sliderWidth = 9600;
    // Stays -1 until SetUpSlider runs, so a test can tell whether the slider was set at all.
    int sliderMax = -1;
    SpeedAxisTexts axis{"x", "x", "x"};
    // What the read-out labels show: Label10, 15, 16, 17 in one text.
    std::string gpsReadout = "old";
    // Starts as "old" like gpsReadout, so a test sees whether a load cleared or replaced it.
    std::string gsReadout = "old";
    struct Page {
        std::vector<GeoPoint> route;
        GeoPoint marker;
    };
    std::vector<Page> pages;

    int ListRowCount() override { return rowCount; }
    int SelectedRow() override { return selectedRow; }
    void SetListEnabled(bool enabled) override {
        log_.push_back(enabled ? "ListEnabled 1" : "ListEnabled 0");
        listEnabled = enabled;
    }
    void SetListHideSelection(bool hide) override {
        log_.push_back(hide ? "HideSelection 1" : "HideSelection 0");
        hideSelection = hide;
    }
    std::string FolderPath() override { return folder; }
    // Forwards to FindRecordingPaths, so the real lookup runs on files in the folder.
    RecordingPaths PathsOf(const std::string& f, const std::string& listedFile) override {
        return FindRecordingPaths(f, listedFile);
    }
    int PlayState() override { return playState; }
    void SetPlayEnded(bool ended) override { playEnded = ended; }
    void SetMapReady(bool ready) override { mapReady = ready; }
    void SetUpSlider(std::int16_t seconds) override {
        log_.push_back("Slider " + std::to_string(seconds));
        sliderMax = seconds;
    }
    double SliderWidthTwips() override { return sliderWidth; }
    void ClearChart() override { log_.push_back("ClearChart"); }
    void Draw_ChartGrid() override { log_.push_back("Draw_ChartGrid"); }
    void Set_SpeedAxis() override { log_.push_back("Set_SpeedAxis"); }
    void Draw_SpeedTrace() override { log_.push_back("Draw_SpeedTrace"); }
    void SetAxisTexts(const SpeedAxisTexts& texts) override {
        log_.push_back("Axis " + texts.Top + "/" + texts.Upper + "/" + texts.Lower);
        axis = texts;
    }
    void ResetPlaybackCursor() override { log_.push_back("ResetPlaybackCursor"); }
    void ClearGsReadout() override {
        log_.push_back("ClearGsReadout");
        gsReadout.clear();
    }
    void Show_GpsReadout(int slot, const std::string& separator) override {
        log_.push_back("Show_GpsReadout " + std::to_string(slot) + " '" + separator + "'");
        // Keeps only the slot; the separator reaches the log alone.
        gpsReadout = "slot " + std::to_string(slot);
    }
    void ClearGpsReadout() override {
        log_.push_back("ClearGpsReadout");
        gpsReadout.clear();
    }
    // Stores every printed map as its own page, copying the route out of the span; always returns
    // true.
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) override {
        log_.push_back("Print_googleMap");
        pages.push_back({{route.begin(), route.end()}, marker});
        return true;
    }
    void Refresh2() override { log_.push_back("Refresh2"); }

private:
    CallLog& log_;
};

} // namespace vireo::test
