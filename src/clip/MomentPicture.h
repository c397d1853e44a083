#pragma once
// The frame at a moment of a recording, decoded and turned into RGB with
// the video's own colour matrix and range, for a picture of that moment.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace vireo {

struct RgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels; // Height rows of Width * 3 bytes
    double Second = 0;                // the frame's second in the recording
};

// The frame a player shows at `second`: the last stamped at or before it
// (the first when the video starts later, the last when it ends earlier);
// "" or why there is none.
std::string DecodeFrameAt(const std::string& video, double second, RgbPicture& picture,
                          std::stop_token stop = {});

} // namespace vireo
