/*
 * A horizontal QSlider that paints its own strip of a whole drive: the recordings side by side
 * from their start seconds, the loaded one highlighted, unreadable ones hatched, boundaries,
 * events, the clip range, a cursor, and the place text at the right. Its range is the drive's
 * length in seconds, and its value follows ShowPosition quietly. Mouse clicks, drags, and values
 * set from outside hand a drive second to seek_. TrackRect and Scale map between seconds and
 * pixels, and painting, hovering and seeking all share them.
 */
#include "shell/DriveStrip.h"

#include "shell/EventMarks.h"
#include "shell/RangeMarks.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The skin's colours: the groove and border of the position bar, two
// shades for the recordings in turn, the deck's blues.
const QColor kGroove(0x0b, 0x10, 0x16);
const QColor kBorder(0x2b, 0x39, 0x47);
const QColor kShadeA(0x13, 0x1d, 0x28);
const QColor kShadeB(0x1a, 0x27, 0x34);
const QColor kBoundary(0x4a, 0x66, 0x80);
const QColor kLoadedEdge(0x1f, 0x8f, 0xd6);
const QColor kText(0x8f, 0xdc, 0xff);
// Below this many pixels a recording's own shade would only flicker.
constexpr double kShadeMinPixels = 3;
constexpr int kTextGap = 8;

} // namespace

const QColor DriveStrip::kLoaded(0x17, 0x3a, 0x58);
const QColor DriveStrip::kUnreadable(0x8a, 0x2a, 0x2a);
const QColor DriveStrip::kCursor(0xe8, 0xf3, 0xff);

DriveStrip::DriveStrip(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("DriveStrip"));
    setAccessibleName(QStringLiteral("Drive position"));
    setMouseTracking(true);
    // The keys are the player's, whatever has the focus.
    setFocusPolicy(Qt::NoFocus);
    // The range is 0..0 until SetDrive; the loaded_ check in the handler below keeps a drive-less
    // strip from seeking.
    setRange(0, 0);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    font.setBold(true);
    setFont(font);
    // A value set from outside (an assistive tool) seeks; the window sets
    // its own quietly.
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        // quiet_ marks the values the strip sets itself, so only a setValue from outside reaches
        // seek_.
        if (quiet_ || !seek_ || loaded_ < 0)
            return;
        seek_(value);
        // The value says where the playback is, wherever the seek went.
        SetValueQuietly(static_cast<int>(position_));
    });
}

// The flag covers exactly this one setValue; valueChanged is emitted synchronously from it and is
// therefore ignored.
void DriveStrip::SetValueQuietly(int value) {
    quiet_ = true;
    setValue(value);
    quiet_ = false;
}

void DriveStrip::SetDrive(const DriveTimeline& drive, int loaded) {
    drive_ = drive;
    // An index outside the drive means nothing is loaded: the range becomes 0..0, the position
    // resets to 0, and painting stops after the frame and text.
    loaded_ = loaded >= 0 && loaded < drive_.RecordingCount() ? loaded : -1;
    // setRange may clamp the value and emit valueChanged; quiet_ keeps that from seeking.
    quiet_ = true;
    setRange(0, loaded_ >= 0 ? drive_.Length() : 0);
    quiet_ = false;
    setAccessibleDescription(PlaceText());
    if (loaded_ < 0)
        position_ = 0;
    // When a recording is loaded, position_ carries over from the previous drive; setValue clamps
    // the slider's value to the new range, while position_ itself stays as it was.
    SetValueQuietly(static_cast<int>(position_));
    update();
}

void DriveStrip::ShowPosition(double driveSecond) {
    if (std::isnan(driveSecond) || loaded_ < 0)
        return;
    const double at = std::clamp(driveSecond, 0.0, static_cast<double>(drive_.Length()));
    // Only a change of the rounded x repaints, so steps smaller than a pixel cost nothing. While
    // dragging, the cursor shows dragSecond_, so nothing is repainted here.
    const bool moved = std::lround(Scale().XOf(at)) != std::lround(Scale().XOf(position_));
    position_ = at;
    // The value truncates: 12.9 seconds gives 12.
    SetValueQuietly(static_cast<int>(at));
    if (moved && !dragging_)
        update();
}

void DriveStrip::SetRange(std::optional<double> in, std::optional<double> out) {
    if (in == rangeIn_ && out == rangeOut_)
        return;
    rangeIn_ = in;
    rangeOut_ = out;
    update();
}

QString DriveStrip::PlaceText() const {
    return loaded_ >= 0 ? QString::fromStdString(drive_.PlaceText(loaded_)) : QString();
}

QRect DriveStrip::TrackRect() const {
    const QString text = PlaceText();
    // The place text and an 8-pixel gap are taken off the right: a 600-pixel widget with 120-pixel
    // text leaves a 472-pixel track.
    const int textWidth = text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + kTextGap;
    return QRect(0, 0, std::max(0, width() - textWidth), height());
}

DriveStripScale DriveStrip::Scale() const {
    const QRect track = TrackRect();
    // Inside the border, one pixel each side.
    return DriveStripScale(track.left() + 1, std::max(0, track.width() - 3), drive_.Length());
}

void DriveStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect track = TrackRect();
    p.fillRect(track, kGroove);
    p.setPen(kBorder);
    p.drawRect(track.adjusted(0, 0, -1, -1));
    const QString text = PlaceText();
    if (!text.isEmpty()) {
        p.setPen(kText);
        p.drawText(QRect(track.right() + kTextGap, 0, width() - track.width() - kTextGap, height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // With nothing loaded or a zero-length drive, only the frame and the text are drawn.
    if (loaded_ < 0 || drive_.Length() <= 0)
        return;
    const DriveStripScale scale = Scale();
    const QRect inner = track.adjusted(1, 1, -1, -1);
    const int count = drive_.RecordingCount();
    const bool shades = inner.width() >= kShadeMinPixels * count;
    const auto span = [&](int index) {
        // A recording spans from its start to the next index's start, and is at least one pixel
        // wide so a short recording still shows.
        const int left = static_cast<int>(std::lround(scale.XOf(drive_.StartOf(index))));
        const int right = static_cast<int>(std::lround(scale.XOf(drive_.StartOf(index + 1))));
        return QRect(left, inner.top(), std::max(1, right - left), inner.height());
    };
    if (shades)
        for (int i = 0; i < count; ++i)
            p.fillRect(span(i), i % 2 ? kShadeB : kShadeA);
    // What cannot be played, hatched.
    for (int i = 0; i < count; ++i)
        if (!drive_.Recording(i).Readable) {
            // A dark red fill comes first, then a diagonal hatch in kUnreadable over it.
            p.fillRect(span(i), QColor(0x2a, 0x12, 0x14));
            p.fillRect(span(i), QBrush(kUnreadable, Qt::BDiagPattern));
        }
    // The loaded recording, on the deck's blue between two lines.
    const QRect loaded = span(loaded_);
    // The loaded recording is painted after the hatching, so a loaded unreadable recording shows
    // the loaded colour.
    p.fillRect(loaded, kLoaded);
    p.fillRect(QRect(loaded.left(), inner.top(), loaded.width(), 1), kLoadedEdge);
    p.fillRect(QRect(loaded.left(), inner.bottom(), loaded.width(), 1), kLoadedEdge);
    // The boundaries, those far enough apart to be told apart.
    std::vector<int> starts;
    starts.reserve(static_cast<std::size_t>(count));
    // Starts from index 1 only: the drive's first start has no boundary line.
    for (int i = 1; i < count; ++i)
        starts.push_back(drive_.StartOf(i));
    for (const int x : scale.BoundaryXs(starts, kShadeMinPixels))
        p.fillRect(QRect(x, inner.top(), 1, inner.height()), kBoundary);
    // The events, as the position bar marks them: red above and below.
    const int third = std::max(2, inner.height() / 3);
    for (const int event : drive_.EventSeconds()) {
        // Adding half a second puts the 2-pixel tick in the middle of the event's second.
        const int x = static_cast<int>(std::lround(scale.XOf(event + 0.5)));
        p.fillRect(QRect(x - 1, inner.top(), 2, third), EventMarks::kColour);
        p.fillRect(QRect(x - 1, inner.bottom() - third + 1, 2, third), EventMarks::kColour);
    }
    // The clip's range: a band along the bottom, a bracket at each mark.
    if (rangeIn_ || rangeOut_) {
        const int band = std::max(2, inner.height() / 4);
        const auto xOf = [&](double second) {
            return static_cast<int>(std::lround(scale.XOf(second)));
        };
        // The band needs both marks; a lone mark draws only its bracket.
        if (rangeIn_ && rangeOut_) {
            const int from = xOf(std::min(*rangeIn_, *rangeOut_));
            const int to = xOf(std::max(*rangeIn_, *rangeOut_));
            p.fillRect(QRect(from, inner.bottom() - band + 1, std::max(1, to - from), band),
                       RangeMarks::kColour);
        }
        for (const std::optional<double>& mark : {rangeIn_, rangeOut_})
            if (mark)
                p.fillRect(QRect(xOf(*mark) - 1, inner.top(), 2, inner.height()),
                           RangeMarks::kColour);
    }
    // The cursor: where the playback is, or where a drag would seek.
    const double at = dragging_ ? dragSecond_ : position_;
    const int x = static_cast<int>(std::lround(scale.XOf(at)));
    p.fillRect(QRect(x - 1, track.top(), 3, track.height()), kCursor);
}

void DriveStrip::ShowHover(const QPointF& at, const QPoint& global) {
    if (loaded_ < 0) {
        setToolTip({});
        QToolTip::hideText();
        return;
    }
    const double second = Scale().SecondAt(at.x());
    const QString text = QString::fromStdString(drive_.HoverText(second));
    setToolTip(text);
    // The tip is shown 28 pixels above the pointer, for 4 seconds.
    QToolTip::showText(global + QPoint(0, -28), text, this, {}, 4000);
}

void DriveStrip::mousePressEvent(QMouseEvent* event) {
    // A press only arms the strip; the seek happens on release. Accepting every press keeps
    // QSlider's own handle and paging behaviour from running.
    if (event->button() == Qt::LeftButton && loaded_ >= 0)
        pressed_ = true;
    event->accept();
}

void DriveStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click counts as another press, so its second click also seeks on release.
    mousePressEvent(event);
}

void DriveStrip::mouseMoveEvent(QMouseEvent* event) {
    ShowHover(event->position(), event->globalPosition().toPoint());
    // A drag needs the left button still held after a press that the strip armed.
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        dragging_ = true;
        dragSecond_ = Scale().SecondAt(event->position().x());
        update();
    }
    event->accept();
}

void DriveStrip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    const bool dragged = dragging_;
    dragging_ = false;
    // A plain click seeks only when released inside the track, not over the place text. A drag
    // seeks wherever it is released, with the pointer's x passed to SecondAt as it is.
    const bool inside = TrackRect().contains(event->position().toPoint());
    if ((dragged || inside) && seek_ && loaded_ >= 0)
        seek_(Scale().SecondAt(event->position().x()));
    // The repaint drops the drag cursor back to the playback position.
    update();
}

void DriveStrip::wheelEvent(QWheelEvent* event) {
    // The wheel event is accepted and nothing else is done, so scrolling neither changes the value
    // nor reaches the parent.
    event->accept();
}

void DriveStrip::keyPressEvent(QKeyEvent* event) {
    // Ignored so that the key goes on to the parent, whose keys control the player.
    event->ignore();
}

bool DriveStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        ShowHover(help->pos(), help->globalPos());
        // Returning true keeps QSlider from showing the stored tooltip in place of the hover text.
        return true;
    }
    if (event->type() == QEvent::Leave)
        QToolTip::hideText();
    return QSlider::event(event);
}

} // namespace vireo
