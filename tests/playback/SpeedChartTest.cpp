// The speed chart's lines: where the grid and the trace go, with which pen,
// and that no length or record count makes it divide by zero or leave the
// track's slots.
#include "playback/SpeedChart.h"

#include "TestDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

using test::MakeDrive;

// Every test draws into this 14052 by 1335 twip area; the 80-twip bottom margin and the speed
// scales below are worked from its height.
constexpr ChartSize kChart{14052.0f, 1335.0f};

// Vertical grid lines are told apart by equal ends and the grid colour, so a trace segment is
// never counted even if its ends share an x.
std::vector<float> VerticalXs(const std::vector<ChartLine>& lines) {
    std::vector<float> xs;
    for (const ChartLine& l : lines)
        if (l.X1 == l.X2 && l.Colour == kGridColour)
            xs.push_back(l.X1);
    return xs;
}

struct GridCase {
    int recSeconds;
    std::vector<int> seconds; // of the vertical lines
};

class ChartGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(ChartGridTest, TwoHorizontalLinesAndOneVerticalEveryThirtySecondsNoneAtZero) {
    const GridCase& c = GetParam();
    auto store = MakeDrive(0, 0);
    store->RecSeconds = static_cast<std::int16_t>(c.recSeconds);
    std::vector<ChartLine> lines;
    AppendChartGrid(*store, kChart, lines);

    ASSERT_GE(lines.size(), 2u);
    const float third = kChart.Height / 3.0f;
    const ChartLine upper{0.0f, third, kChart.Width, third, kGridColour, 1};
    const ChartLine lower{0.0f, third + third, kChart.Width, third + third, kGridColour, 1};
    for (const auto& [line, expected] : {std::pair{lines[0], upper}, std::pair{lines[1], lower}}) {
        EXPECT_EQ(line.Y1, expected.Y1);
        EXPECT_EQ(line.Y2, expected.Y2);
        EXPECT_EQ(line.X1, 0.0f);
        EXPECT_EQ(line.X2, kChart.Width);
        EXPECT_EQ(line.PenWidth, 1);
        EXPECT_EQ(line.Colour, kGridColour);
    }
    // SecWidth is the width over the length in seconds, and zero for a zero or negative length; 95
    // s, for example, gives 14052 / 95 ≈ 147.9 twips per second.
    const double secWidth = c.recSeconds > 0 ? kChart.Width / static_cast<double>(c.recSeconds) : 0;
    EXPECT_DOUBLE_EQ(store->SecWidth, secWidth);
    std::vector<float> expectedXs;
    for (int s : c.seconds)
        expectedXs.push_back(static_cast<float>(s * secWidth));
    EXPECT_EQ(VerticalXs(lines), expectedXs);
    for (std::size_t k = 2; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].Y1, kChart.Height); // from the bottom edge up
        EXPECT_EQ(lines[k].Y2, 0.0f);
    }
    // The count is exact, so there may be no vertical at 0 and none at the last second when it is
    // a multiple of 30.
    EXPECT_EQ(lines.size(), 2 + c.seconds.size());
}

// Multiples of 30 strictly below the bound: EveryThirty(3600) runs from 30 to 3570, 119 values.
std::vector<int> EveryThirty(int below) {
    std::vector<int> s;
    for (int i = 30; i < below; i += 30)
        s.push_back(i);
    return s;
}

// 30 s gives no vertical because a line goes only strictly before the end, while 31 s gives one at
// 30; zero and negative lengths leave the two horizontals alone.
INSTANTIATE_TEST_SUITE_P(Lengths, ChartGridTest,
                         ::testing::Values(GridCase{95, {30, 60, 90}}, GridCase{30, {}},
                                           GridCase{31, {30}}, GridCase{1, {}}, GridCase{0, {}},
                                           GridCase{-4, {}}, GridCase{3600, EveryThirty(3600)}));

struct ScaleCase {
    float height;
    int maxSpeed;
    int scale;
};

// The scale is (height − 80) / maxSpeed rounded half to even: 1255 / 100 = 12.55 gives 13, 5 / 2 =
// 2.5 gives 2 and 7 / 2 = 3.5 gives 4; without speed it is the height, rounded the same way, and a
// height under 80 yields a negative scale.
TEST(ChartSpeedScale, TwipsPerKmhRoundedHalfToEvenOrTheHeightWithoutSpeed) {
    const ScaleCase cases[] = {
        {1335.0f, 100, 13}, // 12.55
        {1335.0f, 0, 1335}, {1335.5f, 0, 1336},
        {1334.5f, 0, 1334}, {85.0f, 2, 2},   // 2.5 goes to the even neighbour
        {87.0f, 2, 4},                       // 3.5 too
        {1335.0f, 500, 3},  {60.0f, 10, -2}, // a picture lower than the margin
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(ChartSpeedScale(c.height, c.maxSpeed), c.scale)
            << c.height << " twips, " << c.maxSpeed << " km/h";
}

// The two lower labels are the maximum times two thirds and one third, cut toward zero: 100 gives
// 66 and 33, 500 gives 333 and 166, and 1 gives 0 and 0.
TEST(SetSpeedAxis, LabelsAreMaxSpeedAndItsThirdsCut) {
    auto store = MakeDrive(60, 60);
    struct AxisCase {
        int maxSpeed;
        SpeedAxisTexts texts;
        int scale; // (1335 - 80) / maxSpeed, halves to even; the height without speed
    };
    const AxisCase cases[] = {{100, {"100", "66", "33"}, 13},
                              {0, {"0", "0", "0"}, 1335},
                              {1, {"1", "0", "0"}, 1255},
                              {500, {"500", "333", "166"}, 3}};
    for (const auto& [maxSpeed, texts, scale] : cases) {
        store->MaxSpeed = static_cast<std::int16_t>(maxSpeed);
        const SpeedAxisTexts axis = SetSpeedAxis(*store, kChart.Height);
        EXPECT_EQ(axis.Top, texts.Top);
        EXPECT_EQ(axis.Upper, texts.Upper);
        EXPECT_EQ(axis.Lower, texts.Lower);
        EXPECT_EQ(store->SpeedScale, scale) << maxSpeed;
    }
}

TEST(SpeedTrace, OneSegmentPerSecondFromSlotToSlotWithThePenOfItsForm) {
    auto store = MakeDrive(60, 40); // records end before the video does
    // With MaxSpeed 119, the scale becomes 1255 / 119 ≈ 10.55, rounded to 11.
    store->MaxSpeed = 119;
    SetSpeedAxis(*store, kChart.Height);
    for (const auto& [form, pen] :
         {std::pair{ChartTraceForm::Load, 2}, std::pair{ChartTraceForm::Playback, 1}}) {
        std::vector<ChartLine> lines;
        AppendSpeedTrace(*store, kChart, form, lines);
        ASSERT_EQ(lines.size(), 60u); // slots 0..60: past the records too
        const double secWidth = kChart.Width / 60.0;
        // Each y is the bottom edge less the 80-twip margin less speed times the scale; slots past
        // the 40th record are expected to carry the speed of slot 39.
        const auto y = [&](int slot) {
            const double speed = test::DriveSpeed(std::min(slot, 39));
            return static_cast<float>(kChart.Height - speed * store->SpeedScale - 80.0);
        };
        // Segment i runs from slot i to slot i + 1 in both x and y, so 60 seconds read 61 slots.
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].Colour, kTraceColour);
            EXPECT_EQ(lines[i].PenWidth, pen);
            EXPECT_FLOAT_EQ(lines[i].X1, static_cast<float>(i * secWidth));
            EXPECT_FLOAT_EQ(lines[i].X2, static_cast<float>((i + 1) * secWidth));
            EXPECT_FLOAT_EQ(lines[i].Y1, y(i));
            EXPECT_FLOAT_EQ(lines[i].Y2, y(i + 1));
        }
    }
}

TEST(SpeedTrace, AllSpeedsZeroLieEightyTwipsAboveTheBottom) {
    auto store = MakeDrive(10, 10);
    for (int s = 0; s <= 10; ++s)
        store->GpsSpeed[s] = "0";
    // With MaxSpeed 0 the scale is the full height, but every speed is 0, so each point lies at
    // 1335 − 80 = 1255.
    store->MaxSpeed = 0;
    SetSpeedAxis(*store, kChart.Height);
    EXPECT_EQ(store->SpeedScale, 1335);
    std::vector<ChartLine> lines;
    AppendSpeedTrace(*store, kChart, ChartTraceForm::Load, lines);
    ASSERT_EQ(lines.size(), 10u);
    for (const ChartLine& l : lines) {
        EXPECT_EQ(l.Y1, kChart.Height - 80.0f);
        EXPECT_EQ(l.Y2, kChart.Height - 80.0f);
    }
}

TEST(SpeedTrace, NoLengthDividesByZeroAndNoSlotPastTheLastIsRead) {
    auto empty = MakeDrive(0, 5);
    std::vector<ChartLine> lines;
    AppendSpeedTrace(*empty, kChart, ChartTraceForm::Load, lines);
    // A zero-second drive draws no segment and leaves SecWidth at 0 even though five records
    // exist.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(empty->SecWidth, 0.0);

    // Longer than the store: the trace ends at slot 3000.
    auto longDrive = MakeDrive(3600, 3001);
    longDrive->MaxSpeed = 119;
    SetSpeedAxis(*longDrive, kChart.Height);
    lines.clear();
    // A read past the last slot aborts in the sanitizer build (the standard
    // library's index checks); here the trace must simply stop there.
    AppendSpeedTrace(*longDrive, kChart, ChartTraceForm::Playback, lines);
    // 3001 slots, numbered 0 to 3000, allow 3000 segments, so the trace stops at x = 3000 × 14052
    // / 3600 ≈ 11710 twips, short of the right edge.
    ASSERT_EQ(lines.size(), 3000u);
    EXPECT_FLOAT_EQ(lines.back().X2, static_cast<float>(3000 * (kChart.Width / 3600.0)));
}

// At a scale of 1255 for MaxSpeed 1, 1e300 km/h would put y far beyond any float; the test demands
// a finite value still more than a million twips above the picture.
TEST(SpeedTrace, AnAbsurdSpeedTextStaysFinite) {
    auto store = MakeDrive(2, 2);
    store->GpsSpeed[1] = "1e300";
    store->MaxSpeed = 1;
    SetSpeedAxis(*store, kChart.Height);
    std::vector<ChartLine> lines;
    AppendSpeedTrace(*store, kChart, ChartTraceForm::Load, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::isfinite(lines[0].Y2));
    EXPECT_LT(lines[0].Y2, -1.0e6f); // far above the picture: clipped
}

TEST(StopChart, PlausibilityPassThenTraceOverTheRecordsWithGridAmongThem) {
    auto store = MakeDrive(100, 70); // 70 records, 100 seconds
    // A speed above 500 km/h fails the plausibility pass and is overwritten with 0 in the store
    // itself before the maximum is taken, so 500 becomes MaxSpeed.
    store->GpsSpeed[5] = "612";
    store->GpsSpeed[6] = "500"; // exactly 500 is accepted
    std::vector<ChartLine> lines;
    const SpeedAxisTexts axis = AppendStopChart(*store, kChart, lines);

    EXPECT_EQ(store->GpsSpeed[5], "0");
    EXPECT_EQ(store->MaxSpeed, 500);
    EXPECT_EQ(axis.Top, "500");
    EXPECT_EQ(axis.Upper, "333");
    EXPECT_EQ(axis.Lower, "166");
    EXPECT_EQ(store->SpeedScale, 3); // 1255 / 500 = 2.51
    EXPECT_DOUBLE_EQ(store->SecWidth, kChart.Width / 100.0);

    // Two horizontals, 70 segments (slots 0..70), verticals at 30 and 60.
    std::size_t traces = 0;
    for (const ChartLine& l : lines)
        if (l.Colour == kTraceColour) {
            EXPECT_EQ(l.PenWidth, 1);
            ++traces;
        }
    EXPECT_EQ(traces, 70u);
    const double w = kChart.Width / 100.0;
    EXPECT_EQ(VerticalXs(lines),
              (std::vector<float>{static_cast<float>(30 * w), static_cast<float>(60 * w)}));
    // The segment into slot 5 goes down to 0 km/h.
    EXPECT_FLOAT_EQ(lines[2 + 4].Y2, kChart.Height - 80.0f);
}

TEST(StopChart, RecordsBeyondTheVideoOrTheStoreAndAnEmptyRecordingAreSafe) {
    // 3001 slots under a 3600-second video: the last line drawn must be a trace segment that ends
    // inside the chart width.
    auto many = MakeDrive(3600, 3001);
    std::vector<ChartLine> lines;
    AppendStopChart(*many, kChart, lines); // a read past the last slot aborts (sanitizer build)
    EXPECT_EQ(lines.back().Colour, kTraceColour);
    EXPECT_LE(lines.back().X2, kChart.Width);

    auto shortVideo = MakeDrive(10, 50); // more records than seconds
    lines.clear();
    AppendStopChart(*shortVideo, kChart, lines);
    // Ten seconds cap the trace at ten segments although 50 records exist, and ten seconds are too
    // short for any vertical.
    EXPECT_EQ(lines.size(), 2u + 10u); // the rest would lie right of the picture

    auto noLength = MakeDrive(0, 20);
    lines.clear();
    AppendStopChart(*noLength, kChart, lines);
    // With no length, both the trace and the verticals are skipped.
    EXPECT_EQ(lines.size(), 2u); // the horizontals only
    EXPECT_EQ(noLength->SecWidth, 0.0);
}

} // namespace
} // namespace vireo
