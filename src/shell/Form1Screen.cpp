// The sound and the full screen of the main window: the volume keys and
// their note over the video, the settings file they are kept in, and the
// video alone on the whole screen with a bar for the clock and the read-out.
#include "shell/Form1.h"

#include "playback/PlaybackKeys.h"
#include "shell/DeckInstruments.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace vireo {

namespace {

constexpr int kVolumeNoteMs = 1500;
constexpr int kFullScreenBarMs = 2500;

// A label that draws over the video. The video has a window of its own,
// which no widget of the main window can cover, and a native child widget
// would break the main window's composition (the map view's): the label is
// a small window of its own, kept above the others, that takes no input.
QLabel* OverVideoLabel(QWidget* parent, const char* name, int pixelSize) {
    auto* label =
        new QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #8fdcff; background: #0b1016; "
                                        "border: 1px solid #1f8fd6; padding: 3px 8px;"));
    label->hide();
    return label;
}

// The video's double-click and, in full screen, the pointer's moves.
class VideoWatcher final : public QObject {
public:
    VideoWatcher(Form1& form, std::function<void()> moved)
        : QObject(&form), form_(form), moved_(std::move(moved)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                form_.FullScreen_Key();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (form_.FullScreen())
                moved_();
            break;
        case QEvent::ToolTip:
            // On the whole screen the video is all there is to see.
            return form_.FullScreen();
        default:
            break;
        }
        return false;
    }

private:
    Form1& form_;
    std::function<void()> moved_;
};

} // namespace

void Form1::Connect_Screen() {
    // The choices kept from the last run.
    picture1->SetVolume(static_cast<int>(UserSettings.Integer("playback", "volume", 100, 0, 100)));
    picture1->SetMuted(UserSettings.Flag("playback", "mute", false));

    // The lasting mark of the sound being off, under "Continue" among the
    // telemetry panel's marks; its hover tells the level the sound comes
    // back at.
    MuteMark = new QWidget(this);
    MuteMark->setObjectName(QStringLiteral("MuteMark"));
    MuteMark->setGeometry(514, 557, 76, 14);
    auto* light = new StatusMark(QColor(0xff, 0x8a, 0x30), MuteMark);
    light->setGeometry(2, 2, 10, 10);
    light->SetLit(true);
    auto* word = new QLabel(QStringLiteral("Muted (M)"), MuteMark);
    word->setObjectName(QStringLiteral("MuteLabel"));
    word->setTextFormat(Qt::PlainText);
    word->setGeometry(15, 1, 60, 12);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    word->setFont(small);
    word->setStyleSheet(QStringLiteral("color: #ffb070; background: transparent;"));
    word->setAttribute(Qt::WA_TransparentForMouseEvents);
    KeepPresses(MuteMark);
    Show_MuteMark();

    VolumeNote = OverVideoLabel(this, "VolumeNote", 14);
    VolumeNoteTimer_ = new QTimer(this);
    VolumeNoteTimer_->setSingleShot(true);
    VolumeNoteTimer_->setInterval(kVolumeNoteMs);
    connect(VolumeNoteTimer_, &QTimer::timeout, VolumeNote, &QWidget::hide);

    FullScreenBar = OverVideoLabel(this, "FullScreenBar", 16);
    FullScreenBar->setAlignment(Qt::AlignCenter);
    FullScreenBarTimer_ = new QTimer(this);
    FullScreenBarTimer_->setSingleShot(true);
    FullScreenBarTimer_->setInterval(kFullScreenBarMs);
    connect(FullScreenBarTimer_, &QTimer::timeout, FullScreenBar, &QWidget::hide);
    // The bar's texts follow the clock and the read-out while it shows.
    auto* follow = new QTimer(this);
    follow->setInterval(250);
    connect(follow, &QTimer::timeout, this, [this] {
        if (FullScreenBar->isVisible())
            Show_FullScreenBar();
    });
    follow->start();

    picture1->setMouseTracking(true);
    picture1->installEventFilter(new VideoWatcher(*this, [this] {
        Show_FullScreenBar();
        FullScreenBarTimer_->start();
    }));
}

void Form1::Volume_Key(int step) {
    picture1->SetMuted(false);
    picture1->SetVolume(picture1->Volume() + step);
    Show_VolumeNote();
    Show_MuteMark();
    Save_Choices();
}

void Form1::Mute_Key() {
    picture1->SetMuted(!picture1->Muted());
    Show_VolumeNote();
    Show_MuteMark();
    Save_Choices();
}

void Form1::Show_MuteMark() {
    MuteMark->setToolTip(
        QStringLiteral("Sound off (M); volume %1 % when it is on again").arg(picture1->Volume()));
    MuteMark->setVisible(picture1->Muted());
    MuteMark->raise();
}

void Form1::Show_VolumeNote() {
    VolumeNote->setText(picture1->Muted() ? QStringLiteral("Muted")
                                          : QStringLiteral("Volume %1 %").arg(picture1->Volume()));
    VolumeNote->adjustSize();
    VolumeNote->move(picture1->mapToGlobal(QPoint(12, 12)));
    VolumeNote->show();
    VolumeNote->raise();
    VolumeNoteTimer_->start();
}

void Form1::Save_Choices() {
    Save_Settings({{"playback", "volume", std::to_string(picture1->Volume())},
                   {"playback", "mute", Settings::FlagText(picture1->Muted())}});
}

void Form1::FullScreen_Key() {
    if (fullScreen_) {
        Leave_FullScreen();
        return;
    }
    fullScreen_ = true;
    normalGeometry_ = geometry();
    normalVideo_ = picture1->geometry();
    const QRect whole = screen() ? screen()->geometry() : QRect(QPoint(0, 0), size());
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowState(windowState() | Qt::WindowFullScreen);
    // Without a window manager nobody else would size the window.
    setGeometry(whole);
    picture1->setGeometry(rect());
    picture1->raise();
    VolumeNote->raise();
    FullScreenBar->raise();
    Show_FullScreenBar();
    FullScreenBarTimer_->start();
}

bool Form1::Leave_FullScreen() {
    if (!fullScreen_)
        return false;
    fullScreen_ = false;
    FullScreenBar->hide();
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setFixedSize(normalGeometry_.size());
    setGeometry(normalGeometry_);
    picture1->setGeometry(normalVideo_);
    if (VolumeNote->isVisible())
        Show_VolumeNote();
    return true;
}

void Form1::Show_FullScreenBar() {
    if (!fullScreen_) {
        FullScreenBar->hide();
        return;
    }
    QString text = PlayClock->text();
    for (QLabel* label : {Label10, Label15, Label17, Label16})
        if (!label->text().isEmpty())
            text += QStringLiteral("     ") + label->text();
    FullScreenBar->setText(text);
    const int height = FullScreenBar->sizeHint().height() + 8;
    FullScreenBar->setGeometry(
        QRect(mapToGlobal(QPoint(0, this->height() - height)), QSize(width(), height)));
    FullScreenBar->show();
    FullScreenBar->raise();
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fullScreen_) {
        picture1->setGeometry(rect());
        if (FullScreenBar->isVisible())
            Show_FullScreenBar();
    }
}

} // namespace vireo
