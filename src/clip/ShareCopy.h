#pragma once
// The copy to share: the range decoded and encoded again as H.264 video
// (libx264) and AAC sound (FFmpeg's own encoder) in an MP4 whose index
// comes first, so a browser or a phone starts playing before the whole
// file is there. Each second's caption (the recorder's date and time, the
// speed, the position) is drawn into the top left corner by libavfilter's
// drawtext; the picture keeps the recording's size.

#include "clip/ClipCopy.h"

#include <stop_token>
#include <string>
#include <vector>

namespace vireo {

// The captions of one piece: entry s is drawn over the recording's second s
// (the last entry past the end; nothing drawn when empty). Lines are
// separated by "\n".
using PieceCaptions = std::vector<std::string>;

// The font the captions are drawn in (Debian's fonts-dejavu-core).
inline constexpr const char* CaptionFontFile =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Writes `path` (MP4). Unlike the clip, the copy starts exactly at the
// first piece's From: it is decoded from the key frame before and the
// frames before From are left out. `captions` has one entry per piece.
PiecesOutcome WriteShareCopy(const std::vector<PieceSource>& pieces,
                             const std::vector<PieceCaptions>& captions, const std::string& path,
                             std::stop_token stop, const FractionDone& done);

} // namespace vireo
