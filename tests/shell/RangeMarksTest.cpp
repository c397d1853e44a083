// The clip's range on a position bar, drawn offscreen: the band covers the
// span's seconds and no others, and a bracket stands only at an end that is
// a mark.
#include "shell/RangeMarks.h"

#include <QImage>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>

namespace vireo {
namespace {

// Pixels of the range's yellow (seen through or not) in column x.
int Marked(const QImage& image, int x) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        count += c.red() > 120 && c.green() > 90 && c.blue() < 90 && c.red() - c.blue() > 80;
    }
    return count;
}

TEST(RangeMarks, TheBandCoversTheSpanAndBracketsStandAtTheMarks) {
    QSlider bar(Qt::Horizontal);
    bar.setStyleSheet(QStringLiteral("QSlider { background: #101820; }"));
    bar.resize(400, 24);
    bar.setRange(0, 40);
    RangeMarks marks(&bar);
    for (const BarSpan span : {BarSpan{10, 20, true, false}, BarSpan{0, 30, false, true}}) {
        marks.SetSpan(span, 40);
        ASSERT_TRUE(marks.isVisibleTo(&bar));
        const QImage image = bar.grab().toImage();
        const int from = static_cast<int>(marks.SecondX(span.From) + 0.5);
        const int to = static_cast<int>(marks.SecondX(span.To) + 0.5);
        const int band = Marked(image, (from + to) / 2);
        EXPECT_GT(band, 0);
        // Outside the span: nothing (clear of the brackets' feet).
        if (span.From > 0) {
            EXPECT_EQ(Marked(image, from - 8), 0);
        }
        EXPECT_EQ(Marked(image, to + 8), 0);
        // A mark is a bracket across the bar's height; an edge is only band.
        EXPECT_EQ(Marked(image, from) > band, span.InHere) << span.From;
        EXPECT_EQ(Marked(image, to) > band, span.OutHere) << span.To;
        EXPECT_EQ(Marked(image, from), span.InHere ? image.height() : band);
    }
    marks.SetSpan(std::nullopt, 40);
    EXPECT_FALSE(marks.isVisibleTo(&bar));
}

} // namespace
} // namespace vireo
