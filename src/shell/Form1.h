#pragma once
// The viewer's one window: borderless, its look supplied by the skin picture,
// every control at a fixed place. The controls are public members named as
// the rest of the program names them, so each handler reads like the window
// it works on. The layout arithmetic lives in ScreenLayout and the drag
// arithmetic in WindowDrag; this class only applies them.

#include "shell/ScreenLayout.h"
#include "shell/WindowDrag.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QSlider;
class QTimer;
class QTreeWidget;

namespace vireo {

class DriveList;
class FileList;
class FolderList;
class PictureButton;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // The video area and the map view are plain widgets until the movie
    // player and the map view take their places: change these two aliases
    // (and the two factory functions in Form1.cpp) to swap them in.
    using VideoWidget = QWidget;
    using MapWidget = QWidget;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The window's start-up, run once before the window is first shown.
    void Form_Load();

    // Sizes the window and places the controls for the current screen.
    // Always 0.
    std::int16_t Set_Screen();

    // Twips per pixel of the screen the window is on (1440 / logical dpi).
    float TwipsPerPixelX() const;
    float TwipsPerPixelY() const;
    // Twips to whole pixels for this screen (halves to even).
    int PixelsX(float twips) const;
    int PixelsY(float twips) const;

    // The rectangles the controls have now, in twips.
    const ScreenLayout& Layout() const { return layout_; }

    // Chrome handlers; X and Y in twips of the client area.
    void Form_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void Form_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y);
    void Form_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void reducefrom_Click();
    void endfrom_Click();
    void speeding_MouseDown();

    // A press on a control belongs to that control and must never reach the
    // window background (a label would otherwise pass it on and start a
    // drag). Call this for a control that is added or replaced later.
    static void KeepPresses(QWidget* control);

    // The controls.
    VideoWidget* picture1 = nullptr;
    PictureButton* Btn_play = nullptr;
    PictureButton* Btn_pause = nullptr;
    PictureButton* Btn_stop = nullptr;
    QSlider* Slider1 = nullptr;
    QLabel* speeding = nullptr; // the chart's picture box
    QWidget* line1 = nullptr;   // the chart's cursor
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    std::array<QLabel*, 5> Label9{};
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QTreeWidget* List1 = nullptr;
    MapWidget* WebBrowser1 = nullptr;
    PictureButton* reducefrom = nullptr;
    PictureButton* endfrom = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer4 = nullptr;

    // The drag's state (DragActive, DragStartX, DragStartY).
    WindowDrag Drag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Create_Controls();
    void Apply_Layout();
    QRect ToPixels(const TwipsRect& r) const;

    ScreenLayout layout_;
    QPixmap skin_;
    bool centred_ = false;
};

} // namespace vireo
