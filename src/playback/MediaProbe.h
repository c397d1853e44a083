#pragma once
// Reads the length of a video file from its container, without decoding it
// and without starting the media engine. The recording list opens every file
// of a folder only to learn its length, so this must stay well under a
// millisecond a file.

#include <string>

namespace vireo {

class MediaProbe {
public:
    // Length in seconds of the local file at `path`; 0 when it is missing, not
    // a regular file, not an ASF file (the only container read: whatever
    // else a card holds under a recording's name, a playlist naming other
    // files included, is refused unread), holds neither audio nor video, or
    // the reading takes longer than `timeoutMs`. Reads at most a few
    // megabytes to learn the streams. Never throws.
    static double DurationSeconds(const std::string& path, int timeoutMs = 3000);

    // Where the file's pictures end, in seconds from the file's start as
    // FFmpeg's concat reader counts it (its earliest stream): the last
    // picture's time plus one frame interval. What a drive's concat list
    // gives as the recording's length, so the next recording's first
    // picture follows the last one at once. 0 on the same failures as
    // DurationSeconds, and for a file without pictures.
    static double PictureEndSeconds(const std::string& path, int timeoutMs = 3000);
};

} // namespace vireo
