#pragma once
// The arithmetic of cutting a range of a drive into one clip, apart from
// any file: which recordings the range touches and which of their seconds,
// the key frame the copy must start at, the shifts that make the clip's
// timestamps run on without a seam from one recording into the next, and
// what the clip lacks when a recording was cut short, damaged or deleted.
//
// Seconds "in a recording" count from the recording's own first packet;
// seconds "of the drive" are DriveTimeline's.

#include "browser/DriveTimeline.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vireo {

// The part of one recording the range takes.
struct CutPiece {
    int Recording = 0; // index in the drive
    double From = 0;   // seconds into the recording where the range begins in it
    double To = 0;     // where it ends in it: the range's end, or the listed length
    // The range goes on into the next recording: everything to the file's
    // real end is taken (a recording listed as 60 s may hold 60.4 s).
    bool ToEnd = false;
    bool operator==(const CutPiece&) const = default;
};

struct CutPlan {
    DriveRange Asked;             // the range asked for, taken into the drive
    std::vector<CutPiece> Pieces; // in the drive's order; recordings of 0 s have none
    // The first recording in the range that is gone since the list was made
    // (DriveRecording::Readable false): the plan stops before it.
    std::optional<int> StopsAt;
};

// The pieces of `range` (taken into the drive). A range that ends exactly
// where a recording begins does not touch that recording.
CutPlan PlanCut(const DriveTimeline& drive, DriveRange range);

// The one-line note for a plan that stops early ("" when it does not):
// "12110932.ASF was deleted since the list was made: the clip stops at
// its start".
std::string StopNote(const DriveTimeline& drive, const CutPlan& plan);

// The key frame a copy that must show `second` starts at: the last of
// `keyFrames` (ascending seconds in the recording) at or before it, the
// first when all come later; nothing without any.
std::optional<double> KeyFrameAtOrBefore(std::span<const double> keyFrames, double second);

// The seconds of a recording that went into the clip.
struct PieceHeld {
    bool Opened = false; // it opened as a recording and gave packets in the range
    double From = 0;     // first packet held (for the first piece, its key frame)
    double To = 0;       // end of the last packet held
    // Holes inside (a damaged stretch the reader skipped), ascending.
    std::vector<DriveRange> Gaps;
};

// The clip's clock: packets of each piece are written at their second in
// the recording plus the piece's shift, chosen so that the piece's first
// packet follows the end of everything written before it. The first
// piece's first packet (its key frame) is at 0.
class ClipClock {
public:
    // The shift of the next piece, whose first packet lies at `heldFrom`.
    double BeginPiece(double heldFrom);
    // A packet of the current piece ended at `sourceEnd` (seconds in the
    // recording).
    void Held(double sourceEnd);
    double Shift() const { return shift_; }
    // The clip's length so far.
    double End() const { return end_; }

private:
    double shift_ = 0;
    double end_ = 0;
};

// The shifts ClipClock gives pieces that held these seconds, in order.
std::vector<double> ContinuousShifts(std::span<const PieceHeld> held);

enum class MissingReason {
    Unreadable, // the file is there but does not open as a recording
    StartsLate, // nothing before this second (no key frame, or packets lost)
    EndsEarly,  // the file ends before the list's length: cut short
    Damaged,    // a stretch inside could not be read
    Deleted,    // the file is gone since the list was made
};

// A stretch of the range the clip does not hold, in seconds of a recording.
struct MissingPart {
    int Recording = 0;
    double From = 0;
    double To = 0;
    MissingReason Reason = MissingReason::Unreadable;
    bool operator==(const MissingPart&) const = default;
};

// Anything shorter than this is a rounding of the list's whole seconds or
// a packet's length, not something missing.
inline constexpr double MissingToleranceSeconds = 1.0;

// What the range lacks: `held` has one entry per piece of `plan`.
std::vector<MissingPart> MissingParts(const DriveTimeline& drive, const CutPlan& plan,
                                      std::span<const PieceHeld> held);

// "cut short", "damaged", ... for the manifest's lines.
const char* MissingReasonText(MissingReason reason);

// The stretch of the drive the clip really holds: from the first held
// piece's first packet to the last held piece's end; nothing when no piece
// was held.
std::optional<DriveRange> HeldRange(const DriveTimeline& drive, const CutPlan& plan,
                                    std::span<const PieceHeld> held);

} // namespace vireo
