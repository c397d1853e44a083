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
    // a regular file, not a media file, holds neither audio nor video, or the
    // reading takes longer than `timeoutMs`. Never throws.
    static double DurationSeconds(const std::string& path, int timeoutMs = 3000);
};

} // namespace vireo
