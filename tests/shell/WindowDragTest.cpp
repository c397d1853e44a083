#include "shell/WindowDrag.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

TEST(WindowDragTest, MovesByTheDistanceFromThePressedPoint) {
    WindowDrag drag;
    EXPECT_FALSE(drag.Active());
    drag.Press(1200, 300);
    EXPECT_EQ(drag.DragActive, -1);
    // Window at (3000, 4500) twips; the pointer moves to (1500, 150).
    const float top = drag.NewTop(4500, 150);
    const float left = drag.NewLeft(3000, 1500);
    EXPECT_EQ(top, 4350);  // 150 twips (10 px at 96 dpi) up
    EXPECT_EQ(left, 3300); // 300 twips (20 px) right
    // The pressed point is under the pointer again: the same spot in window
    // coordinates means no further move.
    EXPECT_EQ(drag.NewTop(top, 300), top);
    EXPECT_EQ(drag.NewLeft(left, 1200), left);
    drag.Release();
    EXPECT_EQ(drag.DragActive, 0);
}

TEST(WindowDragTest, StartRowIsRoundedHalvesToEvenAndStartColumnKeptAsPressed) {
    struct Case {
        float y;
        std::int16_t row;
    };
    for (const Case c :
         {Case{292.5f, 292}, Case{307.5f, 308}, Case{300.4f, 300}, Case{-7.5f, -8}}) {
        WindowDrag drag;
        drag.Press(1187.5f, c.y);
        EXPECT_EQ(drag.DragStartY, c.row) << c.y;
        EXPECT_EQ(drag.DragStartX, 1187.5f);
    }
}

TEST(WindowDragTest, NoClampingOffTheScreen) {
    WindowDrag drag;
    drag.Press(100, 100);
    EXPECT_EQ(drag.NewTop(0, -5000), -5100);
    EXPECT_EQ(drag.NewLeft(0, -5000), -5100);
}

} // namespace
} // namespace vireo
