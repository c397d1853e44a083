// The clip's range as I, O and Shift+I keep it: what X exports and what
// each recording's position bar shows of it. A drive of three recordings:
// 60 s, 60 s and 30 s (drive seconds 0-60, 60-120, 120-150).
#include "shell/ClipRange.h"

#include <gtest/gtest.h>

#include <optional>

namespace vireo {
namespace {

// A drive is keyed by its folder and first recording joined by a newline. kOther differs only in
// that first recording, so its marks belong to another drive.
const std::string kDrive = "/card\n12110930.ASF";
const std::string kOther = "/card\n12111000.ASF";

// The recordings start at drive seconds 0, 60 and 120, and the drive ends at 150.
DriveTimeline Drive() {
    return DriveTimeline({{"12110930.ASF", 60}, {"12110931.ASF", 60}, {"12110932.ASF", 30}});
}

ClipMarks Marks(std::optional<double> in, std::optional<double> out) {
    return ClipMarks{kDrive, in, out};
}

TEST(ClipRange, TheDriveIsNamedByItsFolderAndFirstRecording) {
    EXPECT_EQ(DriveKey("/card", Drive()), kDrive);
    // An empty timeline has no first recording, so its key is empty.
    EXPECT_EQ(DriveKey("/card", DriveTimeline()), "");
}

// Without usable marks, the range runs from 20 s before the position to 10 s after it. Near an end
// it is shifted to stay inside the drive: position 5 gives 0–30, and 148 gives 120–150. A lone
// mark at the position itself gives that same window, 70–100.
TEST(ClipRange, WhatXExports) {
    struct Case {
        const char* what;
        ClipMarks marks;
        double position;
        DriveRange range;
    };
    const Case cases[] = {
        {"no marks: 20 s before, 10 s after", Marks({}, {}), 70, {50, 80}},
        {"no marks near the start: kept in the drive", Marks({}, {}), 5, {0, 30}},
        {"no marks near the end", Marks({}, {}), 148, {120, 150}},
        {"both marks, across a boundary", Marks(50, 75), 10, {50, 75}},
        {"O before I", Marks(75, 50), 10, {50, 75}},
        {"marks past the drive's end", Marks(140, 400), 10, {140, 150}},
        {"I alone: to the position", Marks(50, {}), 90, {50, 90}},
        {"O alone: from the position", Marks({}, 100), 90, {90, 100}},
        {"a lone mark at the position", Marks(90, {}), 90, {70, 100}},
        {"marks of another drive", ClipMarks{kOther, 1, 2}, 70, {50, 80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChosenRange(c.marks, kDrive, Drive(), c.position), c.range) << c.what;
}

TEST(ClipRange, AMarkOfAnotherDriveStartsAfresh) {
    ClipMarks marks = WithMark({}, kOther, true, 10);
    marks = WithMark(marks, kOther, false, 20);
    EXPECT_EQ(marks.In, 10);
    EXPECT_EQ(marks.Out, 20);
    marks = WithMark(marks, kDrive, false, 30);
    EXPECT_EQ(marks.Drive, kDrive);
    EXPECT_FALSE(marks.In);
    EXPECT_EQ(marks.Out, 30);
}

TEST(ClipRange, WhatEachRecordingsBarShows) {
    struct Case {
        const char* what;
        ClipMarks marks;
        int recording;
        std::optional<BarSpan> span;
    };
    // A mark on a boundary counts as the later recording's second 0. The drive's end, 150, instead
    // counts as second 30 of the last recording.
    const Case cases[] = {
        {"I in the first, O in the second: the first's part", Marks(50, 75), 0,
         BarSpan{50, 60, true, false}},
        {"... and the second's", Marks(50, 75), 1, BarSpan{0, 15, false, true}},
        {"... none on the third", Marks(50, 75), 2, std::nullopt},
        {"over a whole recording", Marks(30, 130), 1, BarSpan{0, 60, false, false}},
        {"O before I", Marks(75, 50), 0, BarSpan{50, 60, false, true}},
        {"a lone I", Marks(65, {}), 1, BarSpan{5, 5, true, false}},
        {"a lone I elsewhere", Marks(65, {}), 0, std::nullopt},
        {"a mark on a boundary is the next recording's", Marks(60, {}), 0, std::nullopt},
        {"... where it shows at its start", Marks(60, {}), 1, BarSpan{0, 0, true, false}},
        {"a range ending on a boundary", Marks(30, 60), 0, BarSpan{30, 60, true, false}},
        {"... marks the next recording's start", Marks(30, 60), 1, BarSpan{0, 0, false, true}},
        {"the drive's end is its last recording's", Marks(140, 150), 2,
         BarSpan{20, 30, true, true}},
        {"marks of another drive", ClipMarks{kOther, 50, 75}, 0, std::nullopt},
        {"no marks", Marks({}, {}), 0, std::nullopt},
        {"a recording outside the drive", Marks(50, 75), 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpanOnRecording(c.marks, kDrive, Drive(), c.recording), c.span) << c.what;
}

} // namespace
} // namespace vireo
