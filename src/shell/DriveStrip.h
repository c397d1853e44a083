#pragma once
// The drive strip under the position bar: the whole drive of the loaded
// recording, each recording a segment with its boundary, the loaded one set
// apart, the G-sensor events of every recording as marks, and a cursor at
// the playback's place; the loaded recording's name and place in the drive
// ("12110931 · 2 of 3") at its right end. Hovering shows the recorder's
// clock and the recording under the pointer; a click or a drag asks for a
// seek to the second under the pointer, at the release.
//
// It is a slider for assistive tools ("Drive position", its value the
// second of the drive): a value set from outside (the accessibility
// interface) asks for the same seek as a click. The window's own moves of
// the cursor never do.

#include "browser/DriveTimeline.h"
#include "shell/DriveStripScale.h"

#include <QSlider>
#include <QString>

#include <functional>
#include <optional>

namespace vireo {

// The strip's height, and the row under the position bar it adds to the
// window (the strip and a gap above and below).
inline constexpr int kDriveStripHeight = 16;
inline constexpr int kDriveStripRow = 20;

class DriveStrip : public QSlider {
    Q_OBJECT
public:
    explicit DriveStrip(QWidget* parent = nullptr);

    // The drive and the index of the loaded recording in it (-1: nothing
    // loaded, an empty drive shows an empty strip).
    void SetDrive(const DriveTimeline& drive, int loaded);
    const DriveTimeline& Drive() const { return drive_; }
    int Loaded() const { return loaded_; }
    // The cursor at a drive second, as the player reports it; a drag in
    // progress keeps the cursor under the pointer.
    void ShowPosition(double driveSecond);
    double Position() const { return position_; }
    // The clip's marks in drive seconds (none, one or both), drawn as a
    // band between them with a bracket at each.
    void SetRange(std::optional<double> in, std::optional<double> out);
    // Called with the drive second a click, a drag or an assistive tool
    // asks for.
    void SetSeekHandler(std::function<void(double)> seek) { seek_ = std::move(seek); }

    // The track the drive is drawn on (left of the place text) and its
    // scale, in the strip's pixels.
    QRect TrackRect() const;
    DriveStripScale Scale() const;
    // "12110931 · 2 of 3" for the loaded recording, "" when none.
    QString PlaceText() const;

    // Colours a test can look for.
    static const QColor kLoaded;     // the loaded recording's band
    static const QColor kUnreadable; // a recording that cannot be played
    static const QColor kCursor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ShowHover(const QPointF& at, const QPoint& global);
    void SetValueQuietly(int value);

    DriveTimeline drive_;
    int loaded_ = -1;
    double position_ = 0;
    std::optional<double> rangeIn_;
    std::optional<double> rangeOut_;
    bool pressed_ = false;
    bool dragging_ = false;
    double dragSecond_ = 0;
    bool quiet_ = false;
    std::function<void(double)> seek_;
};

} // namespace vireo
