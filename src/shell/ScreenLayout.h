#pragma once
// Where every control of the main window goes. The window is designed in
// screen pixels; positions are kept in twips (1/1440 inch) and each pixel
// count is turned into twips with the screen's twips-per-pixel factors, while
// a few small offsets are fixed twips that do not scale. The arithmetic is
// single precision on purpose: the rectangles must come out exactly as the
// window's own layout pass computes them, digit for digit.
//
// This file knows nothing of Qt: the window hands in the controls' current
// rectangles (sizes the layout reads but never writes, such as the label
// heights or the drive list's height, come from there) and gets back the new
// ones.

#include <array>
#include <cstdint>

namespace vireo {

struct TwipsRect {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;

    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// One rectangle per control of the main window, named as the controls are.
struct ScreenLayout {
    // The window itself: only its size is laid out; its place on the screen
    // belongs to the chrome (centring, dragging).
    float WindowWidth = 0;
    float WindowHeight = 0;

    TwipsRect picture1;
    TwipsRect Btn_play, Btn_pause, Btn_stop;
    TwipsRect Slider1;
    TwipsRect speeding;
    TwipsRect line1;
    TwipsRect Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8;
    TwipsRect Label10, Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18,
        Label19;
    std::array<TwipsRect, 5> Label9;
    TwipsRect Drive1, Dir1, File1;
    TwipsRect List1;
    std::array<float, 5> List1ColumnWidths{};
    TwipsRect WebBrowser1;
    TwipsRect reducefrom, endfrom;

    // The two layout base values, rewritten by every layout pass.
    std::int16_t LayoutWidthPx = 0;
    std::int16_t VideoWidthPx = 0;
};

// The rectangles the window is designed with, before any layout pass.
ScreenLayout DesignLayout();

// Lays the window out for a screen with the given twips-per-pixel factors,
// starting from the controls' current rectangles. Controls the layout does not
// place (File1, Label8) and sizes it does not set keep their current values.
ScreenLayout ComputeScreenLayout(float twipsPerPixelX, float twipsPerPixelY,
                                 const ScreenLayout& current);

} // namespace vireo
