#pragma once
// Moving the borderless window by dragging its background. The window has no
// title bar, so a press anywhere on the background grabs it; every move while
// the button is held shifts the window by the distance the pointer travelled
// from the pressed point, vertically first and then horizontally, with no
// threshold and no clamping to the screen. All values are twips in the
// window's client coordinates (the pointer) or on the screen (the window).

#include <cstdint>

namespace vireo {

class WindowDrag {
public:
    // Form_MouseDown: any button and any shift state start a drag.
    void Press(float x, float y);
    // Form_MouseUp: any button ends it.
    void Release() { DragActive = 0; }

    bool Active() const { return DragActive != 0; }

    // Form_MouseMove, in two halves because the window moves twice: first
    // its new Top from the current Top, then its new Left from the Left read
    // after the vertical move. Only meaningful while a drag is active.
    float NewTop(float windowTop, float y) const;
    float NewLeft(float windowLeft, float x) const;

    // The three values the drag keeps, named as the window names them.
    std::int16_t DragActive = 0; // 16-bit flag: -1 while a button is held
    float DragStartX = 0;        // single precision, as pressed
    std::int16_t DragStartY = 0; // rounded, halves to the even neighbour
};

} // namespace vireo
