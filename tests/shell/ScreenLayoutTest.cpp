/*
 * Checks ComputeScreenLayout, which takes twips per pixel across and down plus a current
 * ScreenLayout (the design sizes, or a layout already computed) and returns every control's
 * rectangle in twips. Pixel quantities scale with the density given, fixed twip offsets do not,
 * and sizes read from the current layout, such as a control's height, move what lies below them.
 * Feeding a result back in gives the same layout, and the sums are checked against
 * single-precision float arithmetic done step by step.
 */
#include "shell/ScreenLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

// One row per control: a pointer to the ScreenLayout rectangle member and its expected value, so a
// single loop checks them all; the name labels the failure.
struct Expected {
    const char* name;
    TwipsRect ScreenLayout::*member;
    TwipsRect rect;
};

// The resulting rectangles at 96 dpi with the design sizes for everything
// the layout reads but does not set.
TEST(ScreenLayoutTest, At15TwipsPerPixelGivesTheDesignedRectangles) {
    // 15 twips per pixel in both directions is 96 dpi, since an inch is 1440 twips.
    const ScreenLayout s = ComputeScreenLayout(15, 15, DesignLayout());
    // 15000 / 15 gives the 1000-pixel window width the next lines check.
    EXPECT_EQ(s.WindowWidth, 15000);
    EXPECT_EQ(s.WindowHeight, 10305);
    EXPECT_EQ(s.LayoutWidthPx, 1000);
    EXPECT_EQ(s.VideoWidthPx, 640);

    // Values follow from pixel sizes times 15: picture1 at 8 px, 36 px is (120, 540), and its 640
    // x 480 px size is 9600 x 7200.
    const Expected table[] = {
        {"picture1", &ScreenLayout::picture1, {120, 540, 9600, 7200}},
        {"Drive1", &ScreenLayout::Drive1, {9810, 540, 4800, 288}},
        {"Dir1", &ScreenLayout::Dir1, {9810, 843, 4800, 1440}},
        {"reducefrom", &ScreenLayout::reducefrom, {14220, 120, 390, 390}},
        {"endfrom", &ScreenLayout::endfrom, {13830, 120, 390, 390}},
        {"List1", &ScreenLayout::List1, {9810, 2670, 4700, 1620}},
        {"WebBrowser1", &ScreenLayout::WebBrowser1, {9735, 4290, 4995, 4500}},
        {"speeding", &ScreenLayout::speeding, {326, 8790, 14530, 1215}},
        {"Slider1", &ScreenLayout::Slider1, {326, 10005, 14530, 250}},
        {"line1", &ScreenLayout::line1, {326, 8790, 15, 1215}},
        {"Label3", &ScreenLayout::Label3, {220, 8790, 96, 192}},
        {"Label2", &ScreenLayout::Label2, {220, 9145, 96, 192}},
        {"Label5", &ScreenLayout::Label5, {220, 9550, 96, 192}},
        {"Label1", &ScreenLayout::Label1, {14856, 8790, 96, 192}},
        {"Label4", &ScreenLayout::Label4, {14856, 9145, 96, 192}},
        {"Label6", &ScreenLayout::Label6, {14856, 9550, 192, 192}},
        {"Label7", &ScreenLayout::Label7, {11220, 540, 1092, 492}},
        {"Label18", &ScreenLayout::Label18, {12387, 540, 1092, 492}},
        {"Label19", &ScreenLayout::Label19, {13554, 540, 1092, 492}},
        {"Btn_play", &ScreenLayout::Btn_play, {140, 7760, 730, 730}},
        {"Btn_pause", &ScreenLayout::Btn_pause, {880, 7760, 730, 730}},
        {"Btn_stop", &ScreenLayout::Btn_stop, {1620, 7760, 730, 730}},
        {"Label11", &ScreenLayout::Label11, {2400, 7760, 730, 250}},
        {"Label10", &ScreenLayout::Label10, {3130, 7760, 1090, 250}},
        {"Label12", &ScreenLayout::Label12, {4320, 7760, 850, 250}},
        {"Label15", &ScreenLayout::Label15, {5170, 7760, 1450, 250}},
        {"Label13", &ScreenLayout::Label13, {2400, 8020, 1210, 250}},
        {"Label16", &ScreenLayout::Label16, {3610, 8020, 1570, 250}},
        {"Label14", &ScreenLayout::Label14, {2400, 8280, 1210, 250}},
        {"Label17", &ScreenLayout::Label17, {3610, 8280, 1690, 250}},
        // Not placed by the layout: they keep their design places.
        {"File1", &ScreenLayout::File1, {5760, 4680, 2175, 260}},
        {"Label8", &ScreenLayout::Label8, {600, 120, 420, 200}},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        // s.*(e.member) reads the field the row names.
        EXPECT_EQ(s.*(e.member), e.rect);
    }

    // The five header labels sit side by side: each left is the previous left plus its width, 9810
    // + 360 = 10170, then + 1035 each time.
    const float headerLefts[5] = {9810, 10170, 11205, 12240, 13275};
    const float headerWidths[5] = {360, 1035, 1035, 1035, 1035};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.Label9[k], (TwipsRect{headerLefts[k], 2283, headerWidths[k], 372}));
        // Each list column takes its header label's width.
        EXPECT_EQ(s.List1ColumnWidths[k], headerWidths[k]);
    }
}

TEST(ScreenLayoutTest, At120DpiPixelQuantitiesKeepTheirSizeButFixedOffsetsGrow) {
    // At 12 twips per pixel (120 dpi) picture1 is 8 * 12 = 96 and 36 * 12 = 432, 640 * 12 = 7680
    // wide.
    const ScreenLayout s = ComputeScreenLayout(12, 12, DesignLayout());
    EXPECT_EQ(s.WindowWidth / 12, 1000);
    EXPECT_EQ(s.picture1, (TwipsRect{96, 432, 7680, 5760}));
    // The list is 200 twips wider than the header row: about 17 pixels here,
    // about 13 at 96 dpi.
    const auto listOverhang = [](const ScreenLayout& l, float twipsPerPixel) {
        const TwipsRect& last = l.Label9[4];
        // At 15: the list ends at 9810 + 4700 = 14510 and the last header at 13275 + 1035 = 14310,
        // 200 twips apart, 200 / 15 = 13.33 px.
        return (l.List1.Left + l.List1.Width - (last.Left + last.Width)) / twipsPerPixel;
    };
    EXPECT_NEAR(listOverhang(s, 12), 16.67, 0.01);
    EXPECT_NEAR(listOverhang(ComputeScreenLayout(15, 15, DesignLayout()), 15), 13.33, 0.01);
    // The fixed 20 twips between the video and the buttons cover 2 pixels here.
    EXPECT_NEAR((s.Btn_play.Top - (s.picture1.Top + s.picture1.Height)) / 12, 1.67, 0.01);
}

TEST(ScreenLayoutTest, ColumnsAreAsWideAsTheirHeaderLabelsWhateverTheirDesignWidths) {
    for (float twipsPerPixel : {15.0f, 12.0f, 10.0f}) {
        SCOPED_TRACE(twipsPerPixel);
        ScreenLayout current = DesignLayout();
        // Design widths far off the headers' own, to show they are ignored.
        current.List1ColumnWidths = {1, 2000, 3, 4, 5};
        const ScreenLayout s = ComputeScreenLayout(twipsPerPixel, twipsPerPixel, current);
        // The header widths in pixels at every density: 360 / 15 = 24 and 1035 / 15 = 69.
        const float pixels[5] = {24, 69, 69, 69, 69};
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(s.List1ColumnWidths[k] / twipsPerPixel, pixels[k]);
    }
}

TEST(ScreenLayoutTest, SizesTheToolkitGivesFlowThroughTheLayout) {
    ScreenLayout current = DesignLayout();
    // 42 twips taller than the design's 288, so Dir1 goes from 843 to 885 and the chart from 8790
    // to 8832.
    current.Drive1.Height = 330;  // a taller drive list pushes everything below it down
    current.Slider1.Height = 400; // and the window follows the slider
    const ScreenLayout s = ComputeScreenLayout(15, 15, current);
    EXPECT_EQ(s.Dir1.Top, 885);
    EXPECT_EQ(s.speeding.Top, 8832);
    // The window height is the chart's top and height plus the slider's height plus 50.
    EXPECT_EQ(s.WindowHeight, 8832 + 1215 + 400 + 50);
    // A second pass over its own result gives the same layout.
    const ScreenLayout again = ComputeScreenLayout(15, 15, s);
    EXPECT_EQ(again.WindowHeight, 8832 + 1215 + 400 + 50);
    EXPECT_EQ(again.speeding, (TwipsRect{326, 8832, 14530, 1215}));
    // The header row moved down with the list too: 2283 + 42 = 2325.
    EXPECT_EQ(again.Label9[1], (TwipsRect{10170, 2325, 1035, 372}));
}

TEST(ScreenLayoutTest, ArithmeticIsSinglePrecision) {
    // At 110 dpi a pixel is 13.0909... twips: the sums must round exactly as
    // single precision does, step by step.
    const float t = 1440.0f / 110.0f;
    const ScreenLayout s = ComputeScreenLayout(t, t, DesignLayout());
    const float picture1Left = 8.0f * t;
    const float picture1Width = 640.0f * t;
    // At 15 twips per pixel the same steps give 120 + 9600 + 15 = 9735, the map's left, and 9735 +
    // 4995 - 200 = 14530, the chart's width.
    const float webLeft = picture1Left + picture1Width + 1.0f * t;
    const float speedingWidth = webLeft + 333.0f * t - 200.0f;
    EXPECT_EQ(s.speeding.Width, speedingWidth);
    // A third down the chart less 50 twips: at 15 that is 8790 + 405 - 50 = 9145, Label2's top in
    // the first test.
    const float third = s.speeding.Top + s.speeding.Height / 3.0f - 50.0f;
    EXPECT_EQ(s.Label2.Top, third);
}

} // namespace
} // namespace vireo
