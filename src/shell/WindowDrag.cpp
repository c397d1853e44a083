#include "shell/WindowDrag.h"

#include "base/Int16.h"
#include "base/Rounding.h"

namespace vireo {

void WindowDrag::Press(float x, float y) {
    DragActive = -1;
    DragStartX = x;
    // The start row is kept as a 16-bit whole number; a press far outside that
    // range cannot happen inside a window, so clamping only guards the cast.
    DragStartY = ClampToInt16(RoundHalfEven(static_cast<double>(y)));
}

float WindowDrag::NewTop(float windowTop, float y) const {
    return windowTop + y - static_cast<float>(DragStartY);
}

float WindowDrag::NewLeft(float windowLeft, float x) const {
    return (windowLeft + x) - DragStartX;
}

} // namespace vireo
