#pragma once
// Playing on through a drive without a seam: the drive's recordings laid
// end to end in one concat list (FFmpeg's "ffconcat" text), which the media
// engine plays as one video. Each recording lasts exactly as long as its
// pictures do (its picture end), so the last frame of one is followed by
// the first of the next one frame interval later. The list's time and a
// recording's own time convert here, in both directions. Plain C++.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// One recording of the list: its path and how long its pictures last, in
// seconds from the start of the file.
struct PlayOnEntry {
    std::string Path;
    double Seconds = 0;
};

// A moment of the list as a recording (its index) and the seconds into it.
struct PlayOnPlace {
    int Index = 0;
    double Seconds = 0;
    bool operator==(const PlayOnPlace&) const = default;
};

// The path as one ffconcat token: in single quotes, a quote in the path
// written as '\'' (the quotes end, an escaped quote, the quotes begin
// again). Nothing for a path that cannot be written on one line of the
// list (a line break or a NUL in it) or that is not absolute.
std::optional<std::string> ConcatQuoted(std::string_view path);

class PlayOnList {
public:
    PlayOnList() = default;
    // The entries in order, up to the first that cannot be listed (no
    // picture, or a path ConcatQuoted refuses): the list ends before it,
    // so playing on stops there as at a recording that does not open.
    explicit PlayOnList(const std::vector<PlayOnEntry>& entries);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const PlayOnEntry& Entry(int index) const {
        return entries_.at(static_cast<std::size_t>(index));
    }
    // The index of the recording at `path`; nothing when it is not listed.
    std::optional<int> IndexOf(std::string_view path) const;

    // Where recording `index` begins and ends on the list; the list's
    // length for index == Count(). Throws std::out_of_range outside.
    double StartOf(int index) const { return starts_.at(static_cast<std::size_t>(index)); }
    double EndOf(int index) const { return starts_.at(static_cast<std::size_t>(index) + 1); }
    double Length() const { return starts_.empty() ? 0 : starts_.back(); }

    // The recording under a moment of the list: a moment on a boundary
    // belongs to the recording that begins there, the list's end (and
    // anything past it) to the last recording, anything before the list's
    // start to the first. Nothing for an empty list or a moment that is not
    // a number.
    std::optional<PlayOnPlace> PlaceAt(double listSeconds) const;

    // The list's text: "ffconcat version 1.0", then for each recording a
    // "file" line with its path (as a file: URL, so no part of it can be
    // read as another protocol) and a "duration" line.
    std::string Text() const;

private:
    std::vector<PlayOnEntry> entries_;
    std::vector<double> starts_; // Count() + 1 values when not empty
};

// The folder for the program's passing files: $XDG_RUNTIME_DIR/vireo when
// it is a folder only this user may enter (made when missing), otherwise
// $XDG_CACHE_HOME/vireo or ~/.cache/vireo (made when missing, 0700). ""
// when none of them can be had.
std::string PassingFilesFolder();

// Writes the list's text to `folder`/playon-<process id>.ffconcat (through
// a temporary file renamed over it); the path written, or "" on failure.
std::string WritePlayOnList(const PlayOnList& list, const std::string& folder);

} // namespace vireo
