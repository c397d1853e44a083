#include "shell/Form1.h"
#include "shell/HandlerGuard.h"
#include "shell/PictureButton.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Sends a mouse event the way the window system would, through the
// application so that presses can travel up to the parent.
void Send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

class ChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.Form_Load();
        form.show();
        form.move(100, 120);
    }
    Form1 form;
};

TEST_F(ChromeTest, DraggingTheBackgroundMovesTheWindowWithThePointer) {
    const QPoint background(300, 20); // in the title band, clear of every control
    ASSERT_EQ(form.childAt(background), nullptr);
    Send(&form, QEvent::MouseMove, {320, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form.pos(), QPoint(100, 120)); // no press, no move

    Send(&form, QEvent::MouseButtonPress, background, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(form.Drag.Active());
    EXPECT_EQ(form.Drag.DragStartX, 300 * form.TwipsPerPixelX());
    Send(&form, QEvent::MouseMove, {320, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form.pos(), QPoint(120, 110)); // 20 px right, 10 px up
    // The pressed point is under the pointer again.
    Send(&form, QEvent::MouseMove, background, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form.pos(), QPoint(120, 110));
    Send(&form, QEvent::MouseButtonRelease, background, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(form.Drag.Active());
    Send(&form, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form.pos(), QPoint(120, 110));
}

TEST_F(ChromeTest, AnyButtonDragsAndAnyReleaseEnds) {
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        Send(&form, QEvent::MouseButtonPress, {300, 20}, b, b);
        EXPECT_TRUE(form.Drag.Active());
        Send(&form, QEvent::MouseButtonRelease, {300, 20}, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(form.Drag.Active());
    }
}

TEST_F(ChromeTest, PressesOnControlsNeverDragTheWindow) {
    QWidget* controls[] = {form.Label11,   form.Label10,    form.Label3,   form.Label8,
                           form.Label9[3], form.picture1,   form.speeding, form.WebBrowser1,
                           form.Btn_play,  form.reducefrom, form.Slider1,  form.List1->viewport()};
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        Send(w, QEvent::MouseButtonPress, {2, 2}, Qt::RightButton, Qt::RightButton);
        EXPECT_FALSE(form.Drag.Active());
        Send(w, QEvent::MouseButtonRelease, {2, 2}, Qt::RightButton, Qt::NoButton);
    }
}

TEST_F(ChromeTest, ExitEndsTheProgramAtOnce) {
    QTimer::singleShot(0, form.endfrom, &QAbstractButton::click);
    QTimer guard; // a bound, in case the exit never comes
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form.isVisible());
    // A load or list pass that let the click run stops at its next yield.
    EXPECT_THROW(form.Let_EventsRun(), ExitRequested);
}

TEST_F(ChromeTest, MinimiseButtonMinimisesTheWindow) {
    form.reducefrom->click();
    EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMinimized));
}

} // namespace
} // namespace vireo
