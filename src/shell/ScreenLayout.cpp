/*
 * Holds the window's fixed design layout and the layout worked out from the screen's density.
 * DesignLayout fills every control's rectangle with set values. ComputeScreenLayout copies the
 * layout it is given and rewrites positions and sizes in numbered steps, turning pixel counts into
 * twips. Each step reads places set by earlier steps, so the steps must keep their order. Sizes it
 * never sets, such as Drive1's and Slider1's heights and Label3's and Label7's widths, come
 * through from `current` unchanged.
 */
#include "shell/ScreenLayout.h"

namespace vireo {

// Fixed values, not scaled to the screen. Label9 holds the five header cells, and
// List1ColumnWidths holds one width per column.
ScreenLayout DesignLayout() {
    ScreenLayout d;
    d.WindowWidth = 14990;
    d.WindowHeight = 10460;
    d.picture1 = {360, 600, 7930, 5890};
    d.Btn_play = {360, 6600, 730, 730};
    d.Btn_pause = {1080, 6600, 730, 730};
    d.Btn_stop = {1800, 6600, 730, 730};
    d.Slider1 = {480, 9480, 14052, 250};
    d.speeding = {480, 8160, 14052, 1335};
    d.line1 = {480, 8160, 30, 1332};
    d.Label3 = {240, 8160, 96, 192};
    d.Label2 = {240, 8760, 96, 192};
    d.Label5 = {240, 9240, 96, 192};
    d.Label1 = {14520, 8160, 96, 192};
    d.Label4 = {14520, 8640, 96, 192};
    d.Label6 = {14424, 9240, 192, 192};
    d.Label11 = {2640, 6600, 730, 250};
    d.Label10 = {3360, 6600, 1090, 250};
    d.Label12 = {4440, 6600, 850, 250};
    d.Label15 = {5280, 6600, 1450, 250};
    d.Label13 = {2640, 6840, 1210, 250};
    d.Label16 = {3720, 6840, 1570, 250};
    d.Label14 = {2640, 7080, 1210, 250};
    d.Label17 = {4080, 7080, 1690, 250};
    d.Label7 = {5760, 7560, 1092, 492};
    d.Label18 = {6960, 7560, 1092, 492};
    d.Label19 = {8160, 7560, 1092, 492};
    d.Drive1 = {9720, 600, 4815, 288};
    d.Dir1 = {9360, 960, 4812, 1160};
    d.File1 = {5760, 4680, 2175, 260};
    d.Label9 = {TwipsRect{9720, 2160, 252, 372}, TwipsRect{9960, 2160, 1092, 372},
                TwipsRect{11040, 2160, 1092, 372}, TwipsRect{12120, 2160, 1092, 372},
                TwipsRect{13200, 2160, 1092, 372}};
    d.List1 = {9360, 2760, 4570, 970};
    d.List1ColumnWidths = {1440, 1440, 1440, 1440, 1440};
    d.WebBrowser1 = {9360, 3720, 4570, 3610};
    d.reducefrom = {13920, 120, 400, 400};
    d.endfrom = {14280, 120, 400, 400};
    d.Label8 = {600, 120, 420, 200};
    return d;
}

ScreenLayout ComputeScreenLayout(float twipsPerPixelX, float twipsPerPixelY,
                                 const ScreenLayout& current) {
    ScreenLayout s = current;
    // Pixel counts to twips; the operands stay single precision throughout.
    const auto H = [twipsPerPixelX](float px) -> float { return px * twipsPerPixelX; };
    const auto V = [twipsPerPixelY](float px) -> float { return px * twipsPerPixelY; };

    // 1
    s.LayoutWidthPx = 1000;
    s.VideoWidthPx = 640;
    // 2 (the height is replaced at the end, once the slider's place is known)
    s.WindowWidth = H(s.LayoutWidthPx);
    s.WindowHeight = V(700);
    // 3
    s.picture1.Left = H(8);
    s.picture1.Top = V(36);
    s.picture1.Width = H(s.VideoWidthPx);
    s.picture1.Height = V(480);
    // 4
    s.Drive1.Width = H(320);
    s.Drive1.Top = V(36);
    // Drive1 starts 6 px right of the picture. At 15 twips per pixel, that is 120 + 9600 + 90 =
    // 9810.
    s.Drive1.Left = s.picture1.Left + s.picture1.Width + H(6);
    // 5
    s.Dir1.Height = V(96);
    s.Dir1.Width = H(320);
    s.Dir1.Top = s.Drive1.Top + s.Drive1.Height + V(1);
    s.Dir1.Left = s.Drive1.Left;
    // 6
    s.reducefrom.Height = V(26);
    s.reducefrom.Width = H(26);
    s.reducefrom.Top = V(8);
    // reducefrom sits flush with Drive1's right edge, and endfrom sits directly left of it.
    s.reducefrom.Left = s.Drive1.Left + s.Drive1.Width - s.reducefrom.Width;
    // 7
    s.endfrom.Height = V(26);
    s.endfrom.Width = H(26);
    s.endfrom.Top = V(8);
    s.endfrom.Left = s.reducefrom.Left - s.endfrom.Width;
    // 8
    s.Label9[0].Top = s.Dir1.Top + s.Dir1.Height;
    for (std::size_t k = 1; k < 5; ++k)
        s.Label9[k].Top = s.Label9[0].Top;
    // 9
    s.Label9[0].Width = H(24);
    for (std::size_t k = 1; k < 5; ++k)
        s.Label9[k].Width = H(69);
    // 10
    s.Label9[0].Left = s.Drive1.Left;
    // The headers form one row, each starting where the previous one ends. Because of this, their
    // widths (step 9) must be set before their lefts.
    for (std::size_t k = 1; k < 5; ++k)
        s.Label9[k].Left = s.Label9[k - 1].Left + s.Label9[k - 1].Width;
    // 11
    s.List1.Top = s.Label9[0].Top + s.Label9[0].Height + V(1);
    s.List1.Height = V(108);
    float headerRow = s.Label9[0].Width;
    for (std::size_t k = 1; k < 5; ++k)
        headerRow = headerRow + s.Label9[k].Width;
    // At 15 twips per pixel, the widths are 360 + 4*1035 = 4500, and 200 twips of slack gives
    // 4700. The 200 is in twips and does not scale with density.
    s.List1.Width = headerRow + 200.0f;
    // 12: each column exactly as wide as the header label above it
    for (std::size_t k = 0; k < 5; ++k)
        s.List1ColumnWidths[k] = s.Label9[k].Width;
    // 13
    s.List1.Left = s.Drive1.Left;
    // 14
    s.WebBrowser1.Height = V(300);
    s.WebBrowser1.Width = H(333);
    // The browser starts where the list ends, and 1 px right of the picture rather than Drive1's 6
    // px.
    s.WebBrowser1.Top = s.List1.Top + s.List1.Height;
    s.WebBrowser1.Left = s.picture1.Left + s.picture1.Width + H(1);
    // 15
    s.Label3.Left = s.picture1.Left + 100.0f;
    s.Label2.Left = s.Label3.Left;
    s.Label5.Left = s.Label3.Left;
    // 16
    s.speeding.Left = s.Label3.Left + s.Label3.Width + 10.0f;
    s.speeding.Width = s.WebBrowser1.Left + s.WebBrowser1.Width - 200.0f;
    s.speeding.Top = s.WebBrowser1.Top + s.WebBrowser1.Height;
    s.speeding.Height = V(81);
    // 17
    s.Label3.Top = s.speeding.Top;
    // The three left labels split the speed panel's height into thirds. Each one past the first is
    // raised by 50 twips.
    s.Label2.Top = s.speeding.Top + s.speeding.Height / 3.0f - 50.0f;
    s.Label5.Top = s.speeding.Top + 2.0f * s.speeding.Height / 3.0f - 50.0f;
    // 18
    s.Slider1.Top = s.speeding.Top + s.speeding.Height;
    s.Slider1.Left = s.speeding.Left;
    s.Slider1.Width = s.speeding.Width;
    // 19
    s.line1.Top = s.speeding.Top;
    s.line1.Left = s.speeding.Left;
    s.line1.Width = H(1);
    s.line1.Height = s.speeding.Height;
    // 20
    s.Label1.Left = s.speeding.Left + s.speeding.Width;
    s.Label4.Left = s.Label1.Left;
    s.Label6.Left = s.Label1.Left;
    s.Label1.Top = s.Label3.Top;
    s.Label4.Top = s.Label2.Top;
    s.Label6.Top = s.Label5.Top;
    // 21
    s.Label7.Top = s.picture1.Top;
    s.Label18.Top = s.picture1.Top;
    s.Label19.Top = s.picture1.Top;
    s.Label7.Left = s.picture1.Left + s.picture1.Width + H(100);
    s.Label18.Left = s.Label7.Left + s.Label7.Width + H(5);
    s.Label19.Left = s.Label18.Left + s.Label18.Width + H(5);
    // 22
    s.Btn_play.Top = s.picture1.Top + s.picture1.Height + 20.0f;
    s.Btn_pause.Top = s.Btn_play.Top;
    s.Btn_stop.Top = s.Btn_play.Top;
    // 23
    s.Btn_play.Left = s.picture1.Left + 20.0f;
    s.Btn_pause.Left = s.Btn_play.Left + s.Btn_play.Width + 10.0f;
    s.Btn_stop.Left = s.Btn_pause.Left + s.Btn_pause.Width + 10.0f;
    // 24: the read-out rows
    s.Label11.Top = s.Btn_play.Top;
    s.Label10.Top = s.Label11.Top;
    s.Label12.Top = s.Label11.Top;
    s.Label15.Top = s.Label10.Top;
    s.Label13.Top = s.Label11.Top + s.Label11.Height + 10.0f;
    s.Label16.Top = s.Label13.Top;
    s.Label14.Top = s.Label13.Top + s.Label13.Height + 10.0f;
    s.Label17.Top = s.Label14.Top;
    // 25
    const float readoutLeft = s.Btn_stop.Left + s.Btn_stop.Width + 50.0f;
    s.Label11.Left = readoutLeft;
    s.Label10.Left = s.Label11.Left + s.Label11.Width;
    s.Label12.Left = s.Label10.Left + s.Label10.Width + 100.0f;
    s.Label15.Left = s.Label12.Left + s.Label12.Width;
    s.Label13.Left = readoutLeft;
    s.Label16.Left = s.Label13.Left + s.Label13.Width;
    s.Label14.Left = readoutLeft;
    s.Label17.Left = s.Label14.Left + s.Label14.Width;
    // 26: the window ends just under the slider, whatever height it has
    s.WindowHeight = s.Slider1.Top + s.Slider1.Height + 50.0f;
    // 27 (the repaint) is the window's business.
    return s;
}

} // namespace vireo
