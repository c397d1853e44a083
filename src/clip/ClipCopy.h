#pragma once
// The clip itself: the pieces' video and sound packets copied unchanged
// (no decoding, no encoding) into one Matroska file, starting at the key
// frame at or before the range's start, with timestamps that run on
// without a seam from one recording into the next (ClipClock). Bound by
// reading and writing the files, not by the processor.

#include "clip/ClipCut.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace vireo {

// One recording's part of the clip: its video file and its piece.
struct PieceSource {
    std::string Video;
    CutPiece Piece;
};

struct PiecesOutcome {
    std::vector<PieceHeld> Held;     // one per piece
    std::vector<std::string> Unread; // one per piece: why it gave nothing, "" when it did
    std::string Problem;             // why the file could not be written, "" when it was
    bool Cancelled = false;
};

// Called with how far the work is, 0 to 1.
using FractionDone = std::function<void(double)>;

// Seconds the pieces should give, for progress (a piece that runs to its
// recording's end counts its listed length).
double PlannedSeconds(const std::vector<PieceSource>& pieces);

// Writes `path` (Matroska). A piece that does not open is skipped (its
// Unread says why); the file is written when at least one piece gave
// packets, else Problem says that nothing could be read.
PiecesOutcome WriteClipCopy(const std::vector<PieceSource>& pieces, const std::string& path,
                            std::stop_token stop, const FractionDone& done);

} // namespace vireo
