// The cut's arithmetic: pieces, key frames, shifts, what is missing.
#include "clip/ClipCut.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

// 09:30 (60 s), 09:31 (60 s), 09:32 listed with 0 s, 09:33 (30 s): 150 s.
DriveTimeline Drive(std::vector<bool> readable = {true, true, true, true}) {
    // Each recording follows the one before in drive seconds: [0, 60), [60, 120), 09:32 at 120
    // with no length, then [120, 150). The readable flags are indexed 0 to 3, so fewer than four
    // would read past the vector.
    return DriveTimeline({{"12110930.ASF", 60, readable[0]},
                          {"12110931.ASF", 60, readable[1]},
                          {"12110932.ASF", 0, readable[2]},
                          {"12110933.ASF", 30, readable[3]}});
}

TEST(ClipCutTest, TheRangeTakesEveryRecordingItTouches) {
    struct Case {
        const char* what;
        DriveRange range;
        std::vector<CutPiece> pieces;
        DriveRange asked;
    };
    // A piece is recording index, from, to, and a flag that here is true exactly when another
    // piece follows. Asked is the range made ordered and held inside the drive: {500, 140} becomes
    // {140, 150}, which is 20 to 30 of the recording starting at 120.
    const Case cases[] = {
        {"inside one recording", {5, 35}, {{0, 5, 35, false}}, {5, 35}},
        {"across a boundary", {45, 75}, {{0, 45, 60, true}, {1, 0, 15, false}}, {45, 75}},
        {"ending on a boundary touches no more", {30, 60}, {{0, 30, 60, false}}, {30, 60}},
        {"starting on a boundary", {60, 70}, {{1, 0, 10, false}}, {60, 70}},
        {"over a recording of 0 s", {110, 130}, {{1, 50, 60, true}, {3, 0, 10, false}}, {110, 130}},
        {"the whole drive",
         {0, 150},
         {{0, 0, 60, true}, {1, 0, 60, true}, {3, 0, 30, false}},
         {0, 150}},
        {"reversed and past the end", {500, 140}, {{3, 20, 30, false}}, {140, 150}},
        {"nothing", {70, 70}, {}, {70, 70}},
    };
    const DriveTimeline drive = Drive();
    for (const Case& c : cases) {
        const CutPlan plan = PlanCut(drive, c.range);
        EXPECT_EQ(plan.Pieces, c.pieces) << c.what;
        EXPECT_EQ(plan.Asked, c.asked) << c.what;
        EXPECT_FALSE(plan.StopsAt) << c.what;
    }
}

TEST(ClipCutTest, ARecordingDeletedSinceTheListWasMadeStopsTheCut) {
    const DriveTimeline second = Drive({true, false, true, true});
    // The range reaches the unreadable recording 1, so the plan keeps only recording 0's part up
    // to 60 and drops the later recording 3 as well.
    const CutPlan plan = PlanCut(second, {45, 130});
    EXPECT_EQ(plan.Pieces, (std::vector<CutPiece>{{0, 45, 60, true}}));
    EXPECT_EQ(plan.StopsAt, 1);
    EXPECT_EQ(StopNote(second, plan),
              "12110931 was deleted since the list was made: the clip stops at its start");
    // Starting inside the unreadable recording leaves no piece at all.
    const CutPlan none = PlanCut(second, {70, 80});
    EXPECT_TRUE(none.Pieces.empty());
    EXPECT_EQ(StopNote(second, none),
              "12110931 was deleted since the list was made: nothing to cut");
    // A deleted recording the range does not reach changes nothing.
    EXPECT_FALSE(PlanCut(second, {10, 20}).StopsAt);
    EXPECT_EQ(StopNote(second, PlanCut(second, {10, 20})), "");
}

TEST(ClipCutTest, TheCopyStartsAtTheKeyFrameAtOrBeforeTheStart) {
    // The result is the latest key frame at or before the second, with a tolerance: 4.0399999
    // counts as being at 4.04, while 3.9999999 is far enough below to fall back to 2.0.
    const std::vector<double> keys{0, 2.0, 4.04, 6.0};
    struct Case {
        double second;
        std::optional<double> key;
    };
    const Case cases[] = {
        {0, 0},       {1.99, 0},         {2.0, 2.0},  {3.9999999, 2.0},
        {4.04, 4.04}, {4.0399999, 4.04}, {5.5, 4.04}, {100, 6.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyFrameAtOrBefore(keys, c.second), c.key) << c.second;
    // A recording whose first packets are lost starts at its first key frame.
    const std::vector<double> late{3.0, 5.0};
    // When no key frame lies at or before the second, the first key frame is given; an empty list
    // gives none.
    EXPECT_EQ(KeyFrameAtOrBefore(late, 1.0), 3.0);
    EXPECT_EQ(KeyFrameAtOrBefore({}, 1.0), std::nullopt);
}

TEST(ClipCutTest, EachPieceFollowsTheEndOfThePieceBefore) {
    struct Case {
        const char* what;
        std::vector<PieceHeld> held;
        std::vector<double> shifts;
    };
    // A held piece is whether it opened, its first packet, where its packets end, and its damaged
    // stretches. The first shift moves the first packet to 0, and each later piece starts where
    // the clip so far ends. For the late first packet, 60 - 10 = 50 minus 0.5 gives 49.5. An
    // unopened piece keeps the shift before it.
    const Case cases[] = {
        // Key frame at 43.2: the clip starts there (shift -43.2); the first
        // recording really ends at 60.04, so the second goes on at 16.84.
        {"across a boundary", {{true, 43.2, 60.04, {}}, {true, 0, 15.0, {}}}, {-43.2, 16.84}},
        // A recording whose own packets start at 0.5 s: its first packet
        // follows at once, no gap.
        {"a late first packet", {{true, 10, 60, {}}, {true, 0.5, 30, {}}}, {-10, 49.5}},
        // An unreadable recording in the middle leaves no gap in time.
        {"unreadable in the middle",
         {{true, 40, 60, {}}, {false, 0, 0, {}}, {true, 0, 10, {}}},
         {-40, -40, 20}},
        {"the first unreadable", {{false, 0, 0, {}}, {true, 0, 10, {}}}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> shifts = ContinuousShifts(c.held);
        // ASSERT ends the whole test on a size mismatch, so the indexing below never runs past
        // either vector.
        ASSERT_EQ(shifts.size(), c.shifts.size()) << c.what;
        for (std::size_t i = 0; i < shifts.size(); ++i)
            EXPECT_NEAR(shifts[i], c.shifts[i], 1e-9) << c.what << " piece " << i;
    }
}

TEST(ClipCutTest, WhatTheClipLacksIsNamedWithItsReason) {
    const DriveTimeline drive = Drive({true, true, true, false});
    const CutPlan plan = PlanCut(drive, {45, 140}); // 0: 45-60, 1: 0-60, stops at 3
    ASSERT_EQ(plan.Pieces.size(), 2u);
    struct Case {
        const char* what;
        std::vector<PieceHeld> held;
        std::vector<MissingPart> missing;
    };
    // Recording 3 starts at drive second 120, so the asked end of 140 makes its missing part 0 to
    // 20; it always comes last.
    const MissingPart deleted{3, 0, 20, MissingReason::Deleted};
    // A key frame before the start is not missing, and neither are ends within half a second of
    // the listed 60. A short end, an unopened file, damage or a late first packet each give their
    // own reason. Of the two damaged stretches only the 3.5 s one is listed, not the 0.5 s one.
    const Case cases[] = {
        {"all there (key frame before the start, a little past the listed end)",
         {{true, 43.2, 60.04, {}}, {true, 0, 60.4, {}}},
         {deleted}},
        {"rounding of the list's whole seconds is nothing missing",
         {{true, 44, 59.6, {}}, {true, 0.4, 59.5, {}}},
         {deleted}},
        {"the second cut short at 37 s",
         {{true, 44, 60, {}}, {true, 0, 37, {}}},
         {{1, 37, 60, MissingReason::EndsEarly}, deleted}},
        {"the second does not open",
         {{true, 44, 60, {}}, {false, 0, 0, {}}},
         {{1, 0, 60, MissingReason::Unreadable}, deleted}},
        {"a damaged stretch inside the first",
         {{true, 44, 60, {{50, 53.5}, {55, 55.5}}}, {true, 0, 60, {}}},
         {{0, 50, 53.5, MissingReason::Damaged}, deleted}},
        {"no key frame before the start",
         {{true, 48, 60, {}}, {true, 0, 60, {}}},
         {{0, 45, 48, MissingReason::StartsLate}, deleted}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingParts(drive, plan, c.held), c.missing) << c.what;
}

TEST(ClipCutTest, TheHeldRangeRunsFromTheKeyFrameToTheLastPacket) {
    const DriveTimeline drive = Drive();
    const CutPlan plan = PlanCut(drive, {45, 75});
    const std::vector<PieceHeld> held{{true, 43.2, 60.04, {}}, {true, 0, 15.0, {}}};
    // The result is in drive seconds: recording 0 starts at 0, so the start is key frame 43.2, and
    // the end is recording 1's start at 60 plus 15.0.
    const auto range = HeldRange(drive, plan, held);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->Start, 43.2);
    EXPECT_DOUBLE_EQ(range->End, 75.0);
    const std::vector<PieceHeld> firstLost{{false, 0, 0, {}}, {true, 0, 15.0, {}}};
    // With the first piece unopened, the range starts at the second piece's drive start.
    EXPECT_EQ(HeldRange(drive, plan, firstLost), (DriveRange{60, 75}));
    const std::vector<PieceHeld> none{{false, 0, 0, {}}, {false, 0, 0, {}}};
    EXPECT_FALSE(HeldRange(drive, plan, none));
}

} // namespace
} // namespace vireo
