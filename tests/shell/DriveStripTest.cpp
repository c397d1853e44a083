// The drive strip alone, drawn offscreen: where it puts the recordings, the
// loaded one, the events and the cursor, and which value changes ask for a
// seek.
#include "shell/DriveStrip.h"

#include "shell/EventMarks.h"
#include "shell/RangeMarks.h"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vireo {
namespace {

// Three recordings of 60, 30 and 90 s, the second loaded, the third gone;
// events at the first's second 10 and the third's second 45.
DriveTimeline Drive() {
    DriveTimeline drive(
        {{"12110930.ASF", 60, true}, {"12110931.ASF", 30, true}, {"12110932.ASF", 90, false}});
    const int first[] = {10}, third[] = {45};
    drive.SetEvents(0, first);
    drive.SetEvents(2, third);
    return drive;
}

// The columns of `image` where `test` holds on at least
// `rows` rows.
std::vector<int> Columns(const QImage& image, int rows, const std::function<bool(QColor)>& test) {
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += test(image.pixelColor(x, y));
        if (n >= rows)
            xs.push_back(x);
    }
    return xs;
}

TEST(DriveStripTest, TheDriveIsDrawnWhereTheScalePutsIt) {
    DriveStrip strip;
    strip.resize(600, kDriveStripHeight);
    strip.SetDrive(Drive(), 1);
    strip.ShowPosition(75);
    EXPECT_EQ(strip.PlaceText().toStdString(), "12110931 \u00b7 2 of 3");
    const QImage image = strip.grab().toImage();
    const DriveStripScale scale = strip.Scale();
    const auto x = [&](double second) { return static_cast<int>(std::lround(scale.XOf(second))); };
    // The track leaves room for the place text on its right.
    EXPECT_LT(strip.TrackRect().right(), 600 - 60);

    // The loaded band: from the second recording's start to the third's.
    const auto loaded = Columns(image, 4, [](QColor c) { return c == DriveStrip::kLoaded; });
    ASSERT_FALSE(loaded.empty());
    EXPECT_NEAR(loaded.front(), x(60), 1);
    EXPECT_NEAR(loaded.back(), x(90) - 1, 2);
    // The hatching of the recording that is gone, within its segment only.
    for (const int at : Columns(image, 1, [](QColor c) { return c == DriveStrip::kUnreadable; })) {
        EXPECT_GE(at, x(90) - 1);
        EXPECT_LE(at, x(180) + 1);
    }
    // The events in red at seconds 10 and 135 of the drive.
    const auto red = Columns(image, 2, [](QColor c) { return c == EventMarks::kColour; });
    ASSERT_FALSE(red.empty());
    for (const int at : red)
        EXPECT_TRUE(std::abs(at - x(10.5)) <= 1 || std::abs(at - x(135.5)) <= 1) << at;
    // The cursor at second 75, the whole strip high.
    const auto cursor =
        Columns(image, kDriveStripHeight, [](QColor c) { return c == DriveStrip::kCursor; });
    ASSERT_FALSE(cursor.empty());
    EXPECT_NEAR((cursor.front() + cursor.back()) / 2.0, x(75), 1);
}

TEST(DriveStripTest, TheClipsRangeIsABandBetweenItsMarks) {
    DriveStrip strip;
    strip.resize(600, kDriveStripHeight);
    strip.SetDrive(Drive(), 1);
    strip.ShowPosition(150);
    const auto x = [&](double second) {
        return static_cast<int>(std::lround(strip.Scale().XOf(second)));
    };
    const auto yellow = [](QColor c) { return c == RangeMarks::kColour; };
    // Marked the other way round: O before I.
    strip.SetRange(100, 40);
    const auto band = Columns(strip.grab().toImage(), 2, yellow);
    ASSERT_FALSE(band.empty());
    EXPECT_NEAR(band.front(), x(40) - 1, 1);
    EXPECT_NEAR(band.back(), x(100), 1);
    // One mark: its bracket alone.
    strip.SetRange(40, std::nullopt);
    const auto bracket = Columns(strip.grab().toImage(), 2, yellow);
    ASSERT_FALSE(bracket.empty());
    EXPECT_LE(bracket.back() - bracket.front(), 2);
    EXPECT_NEAR(bracket.front(), x(40) - 1, 1);
    strip.SetRange(std::nullopt, std::nullopt);
    EXPECT_TRUE(Columns(strip.grab().toImage(), 1, yellow).empty());
}

TEST(DriveStripTest, OnlyAValueSetFromOutsideAsksForASeek) {
    DriveStrip strip;
    strip.resize(600, kDriveStripHeight);
    std::vector<double> seeks;
    strip.SetSeekHandler([&](double second) { seeks.push_back(second); });
    strip.SetDrive(Drive(), 1);
    strip.ShowPosition(70); // the player's report
    EXPECT_EQ(strip.value(), 70);
    EXPECT_TRUE(seeks.empty());

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), "Drive position");
    ASSERT_NE(access->valueInterface(), nullptr);
    EXPECT_EQ(access->valueInterface()->maximumValue().toInt(), 180);
    access->valueInterface()->setCurrentValue(150);
    EXPECT_EQ(seeks, std::vector<double>{150});
    // Until the player reports from there, the value stays where it plays.
    EXPECT_EQ(strip.value(), 70);

    // Nothing loaded: nothing to seek in.
    strip.SetDrive({}, -1);
    access->valueInterface()->setCurrentValue(20);
    EXPECT_EQ(seeks.size(), 1u);
    EXPECT_TRUE(strip.PlaceText().isEmpty());
}

} // namespace
} // namespace vireo
