/*
 * Cutting a drive range into clip pieces, done as arithmetic over a DriveTimeline and the read
 * results the copy writers return, with no file access. PlanCut turns the range into one piece per
 * recording it touches and stops at the first unreadable one, which StopNote and MissingParts
 * report. KeyFrameAtOrBefore picks where a copy must start. ClipClock and ContinuousShifts give
 * each piece the offset that puts its first packet at the end of what came before. MissingParts
 * and HeldRange compare the plan with the PieceHeld entries, matched to pieces by index.
 */
#include "clip/ClipCut.h"

#include <algorithm>
#include <cmath>

namespace vireo {

// The range is first clamped into the drive. The walk starts at the recording holding its start
// and breaks once a recording begins at or after the range's end. Example: a 60 s recording
// starting at drive second 120 and the range 150 to 200 give From 30, To 60 and ToEnd true (200 >
// 180). The next recording, starting at 180, gives From 0 (clamped from -30) and To 20.
CutPlan PlanCut(const DriveTimeline& drive, DriveRange range) {
    CutPlan plan;
    plan.Asked = drive.Within(range.Start, range.End);
    const auto first = drive.PlaceAt(plan.Asked.Start);
    // No place for the start, or an empty range after clamping, yields a plan with no pieces and
    // no StopsAt.
    if (!first || plan.Asked.Length() <= 0)
        return plan;
    for (int k = first->Recording; k < drive.RecordingCount(); ++k) {
        const DriveRecording& recording = drive.Recording(k);
        const double start = drive.StartOf(k);
        if (start >= plan.Asked.End)
            break;
        if (recording.Seconds == 0)
            continue;
        // A gone recording ends the plan, even when later recordings in the range are still
        // readable.
        if (!recording.Readable) {
            plan.StopsAt = k;
            break;
        }
        const double end = start + recording.Seconds;
        CutPiece piece;
        piece.Recording = k;
        piece.From = std::max(plan.Asked.Start - start, 0.0);
        piece.ToEnd = plan.Asked.End > end;
        piece.To = std::min(plan.Asked.End, end) - start;
        plan.Pieces.push_back(piece);
    }
    return plan;
}

std::string StopNote(const DriveTimeline& drive, const CutPlan& plan) {
    // An empty note means the plan ran through the whole range.
    if (!plan.StopsAt)
        return {};
    const std::string name = RecordingBaseName(drive.Recording(*plan.StopsAt).Name);
    if (plan.Pieces.empty())
        return name + " was deleted since the list was made: nothing to cut";
    return name + " was deleted since the list was made: the clip stops at its start";
}

std::optional<double> KeyFrameAtOrBefore(std::span<const double> keyFrames, double second) {
    if (keyFrames.empty())
        return std::nullopt;
    // A millisecond of slack: a frame stamped 5.0 shows second 5.0 even
    // when the second arrives as 4.9999999 from a sum of doubles.
    const auto after = std::upper_bound(keyFrames.begin(), keyFrames.end(), second + 0.001);
    // Every key frame lies after the second, so the copy starts at the earliest one instead.
    if (after == keyFrames.begin())
        return keyFrames.front();
    return *(after - 1);
}

double ClipClock::BeginPiece(double heldFrom) {
    shift_ = end_ - heldFrom;
    return shift_;
}

void ClipClock::Held(double sourceEnd) {
    // The maximum keeps a packet that ends earlier than one already written from pulling the
    // clip's end back.
    end_ = std::max(end_, sourceEnd + shift_);
}

std::vector<double> ContinuousShifts(std::span<const PieceHeld> held) {
    ClipClock clock;
    std::vector<double> shifts;
    for (const PieceHeld& piece : held) {
        // A piece that gave nothing gets the current shift and leaves the clock where it was, so
        // the next held piece follows straight on.
        if (!piece.Opened) {
            shifts.push_back(clock.Shift());
            continue;
        }
        shifts.push_back(clock.BeginPiece(piece.From));
        // Only the piece's held end is fed in, which stands for its last packet.
        clock.Held(piece.To);
    }
    return shifts;
}

std::vector<MissingPart> MissingParts(const DriveTimeline& drive, const CutPlan& plan,
                                      std::span<const PieceHeld> held) {
    std::vector<MissingPart> missing;
    // Pieces and held entries are paired by index; any surplus on either side is ignored.
    const std::size_t count = std::min(plan.Pieces.size(), held.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CutPiece& piece = plan.Pieces[i];
        const PieceHeld& got = held[i];
        if (!got.Opened) {
            // The whole planned stretch counts as missing, because nothing of this recording was
            // held.
            missing.push_back({piece.Recording, piece.From, piece.To, MissingReason::Unreadable});
            continue;
        }
        // The first piece starts at its key frame, before the range; later
        // pieces should start at the recording's first packet.
        if (got.From > piece.From + MissingToleranceSeconds)
            missing.push_back({piece.Recording, piece.From, std::min(got.From, piece.To),
                               MissingReason::StartsLate});
        for (const DriveRange& gap : got.Gaps)
            if (gap.Length() >= MissingToleranceSeconds)
                missing.push_back({piece.Recording, gap.Start, gap.End, MissingReason::Damaged});
        if (got.To < piece.To - MissingToleranceSeconds)
            missing.push_back({piece.Recording, std::max(got.To, piece.From), piece.To,
                               MissingReason::EndsEarly});
    }
    // The deleted recording's part is given in its own seconds: from the range's start in it (or
    // 0) to the range's end in it, capped at its listed length.
    if (plan.StopsAt) {
        const int k = *plan.StopsAt;
        const double start = drive.StartOf(k);
        const double to = std::min<double>(plan.Asked.End - start, drive.Recording(k).Seconds);
        missing.push_back({k, std::max(plan.Asked.Start - start, 0.0), to, MissingReason::Deleted});
    }
    return missing;
}

const char* MissingReasonText(MissingReason reason) {
    switch (reason) {
    case MissingReason::Unreadable:
        return "does not open as a recording";
    case MissingReason::StartsLate:
        return "nothing readable before this";
    case MissingReason::EndsEarly:
        return "the file ends early (cut short)";
    case MissingReason::Damaged:
        return "damaged, could not be read";
    case MissingReason::Deleted:
        return "deleted since the list was made; the clip stops here";
    }
    return "";
}

std::optional<DriveRange> HeldRange(const DriveTimeline& drive, const CutPlan& plan,
                                    std::span<const PieceHeld> held) {
    std::optional<DriveRange> range;
    const std::size_t count = std::min(plan.Pieces.size(), held.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!held[i].Opened)
            continue;
        const double start = drive.StartOf(plan.Pieces[i].Recording);
        // The start comes from the first held piece only; End is overwritten by each later held
        // piece, so it ends up at the last one's end.
        if (!range)
            range = DriveRange{start + held[i].From, start + held[i].To};
        range->End = start + held[i].To;
    }
    return range;
}

} // namespace vireo
