// The playback controls, the read-out and the speed chart of the main
// window: the Qt side of PlaybackControls and SynchronizedReadout, and the
// window's chart operations, which ChartPanel carries out. Everything that
// decides lives in those classes; this file hands them the window's controls.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "base/NumberText.h"
#include "playback/ChartPanel.h"
#include "playback/PlaybackControls.h"
#include "playback/PlaybackKeys.h"
#include "playback/PlaybackView.h"
#include "playback/ReadoutText.h"
#include "playback/SpeedChart.h"
#include "playback/SynchronizedReadout.h"
#include "shell/CardText.h"
#include "shell/DeckInstruments.h"
#include "shell/EventMarks.h"
#include "shell/FolderList.h"
#include "shell/PictureButton.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vireo {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The places of the deck's instruments on the skin, in its pixels (the skin
// is drawn pixel for pixel): the clock beside the lower two read-out rows,
// the compass needle on the skin's dial, the telemetry panel's two marks.
const QRect ClockPlace(357, 535, 86, 34);
const QRect CompassPlace(583, 525, 50, 50);
const QRect GpsMarkPlace(461, 546, 10, 10);
const QRect GSensorMarkPlace(461, 560, 10, 10);

KeyName KeyNameOf(int key) {
    switch (key) {
    case Qt::Key_Space:
        return KeyName::Space;
    case Qt::Key_Left:
        return KeyName::Left;
    case Qt::Key_Right:
        return KeyName::Right;
    case Qt::Key_Home:
        return KeyName::Home;
    case Qt::Key_Backspace:
        return KeyName::Backspace;
    case Qt::Key_Escape:
        return KeyName::Escape;
    case Qt::Key_Period:
        return KeyName::Period;
    case Qt::Key_Comma:
        return KeyName::Comma;
    case Qt::Key_BracketLeft:
        return KeyName::BracketLeft;
    case Qt::Key_BracketRight:
        return KeyName::BracketRight;
    case Qt::Key_9:
        return KeyName::Digit9;
    case Qt::Key_0:
        return KeyName::Digit0;
    case Qt::Key_C:
        return KeyName::C;
    case Qt::Key_E:
        return KeyName::E;
    case Qt::Key_F:
        return KeyName::F;
    case Qt::Key_I:
        return KeyName::I;
    case Qt::Key_M:
        return KeyName::M;
    case Qt::Key_N:
        return KeyName::N;
    case Qt::Key_P:
        return KeyName::P;
    case Qt::Key_O:
        return KeyName::O;
    case Qt::Key_S:
        return KeyName::S;
    case Qt::Key_X:
        return KeyName::X;
    default:
        return KeyName::Other;
    }
}

QLabel* MakeHoverLabel(QWidget& form) {
    auto* label = new QLabel(&form);
    label->setObjectName(QStringLiteral("HoverTime"));
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #8fdcff; background: #0b1016; "
                                        "border: 1px solid #1f8fd6; padding: 1px 4px;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

} // namespace

// The handlers' objects and the position bar's mouse events. It is the
// window's PlaybackView.
class Form1::PlaybackWiring final : public QObject, public PlaybackView {
public:
    explicit PlaybackWiring(Form1& form)
        : form_(form), variables_{*form.Track,      form.Map,      form.PlayState, form.PlayEnded,
                                  form.MapTrackSec, form.HoverSec, form.HoverText},
          readout_(variables_, *this), controls_(variables_, *form.picture1, *this) {}

    ~PlaybackWiring() override {
        // The player outlives us by a little (it is a child widget): it must
        // not call into handlers whose objects are gone.
        form_.picture1->SetPositionChangedHandler({});
        form_.picture1->SetPlaybackEndedHandler({});
        form_.picture1->SetRecordingChangedHandler({});
    }

    SynchronizedReadout& Readout() { return readout_; }
    PlaybackControls& Controls() { return controls_; }

    // While a recording loads, the player and the store are being swapped
    // under the controls: a click then waits for the load (true: held).
    bool HoldWhileLoading(std::function<void()> click) {
        if (!form_.ListUse.Loading())
            return false;
        held_.push_back(std::move(click));
        return true;
    }
    void RunHeld() {
        std::vector<std::function<void()>> held;
        held.swap(held_);
        for (const auto& click : held)
            click();
    }

    // The clock tells where the playback is, also while the handle is
    // dragged elsewhere (the time under the pointer shows above the bar).
    void ShowClock() {
        form_.PlayClock->setText(Text(ClockText(SliderValue(), form_.Track->RecTotalText)));
    }

    // The playback keys, from every control of the window.
    void WatchKeys() { qApp->installEventFilter(&keys_); }

    // A key press anywhere in the window: the playback keys act through
    // the handlers; every other key goes on to the control.
    bool PlaybackKeyPress(QObject* watched, QKeyEvent* key) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &form_)
            return false;
        const bool command =
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
        const PlaybackKey action =
            PlaybackKeyFor(KeyNameOf(key->key()), FocusKind(), command, shift);
        switch (action) {
        case PlaybackKey::None:
            return false;
        case PlaybackKey::PlayOrPause:
            // Held down, Space would pause and play in turn.
            if (!key->isAutoRepeat())
                form_.PlayOrPause_Key();
            return true;
        case PlaybackKey::Back:
            form_.Seek_Key(-kKeySeekSeconds);
            return true;
        case PlaybackKey::Forward:
            form_.Seek_Key(kKeySeekSeconds);
            return true;
        case PlaybackKey::ToStart:
            form_.Home_Key();
            return true;
        case PlaybackKey::SaveFrame:
            if (!key->isAutoRepeat())
                form_.SaveFrame_Key();
            return true;
        case PlaybackKey::Slower:
            form_.Speed_Key(-1);
            return true;
        case PlaybackKey::Faster:
            form_.Speed_Key(1);
            return true;
        case PlaybackKey::NormalSpeed:
            form_.Speed_Key(0);
            return true;
        case PlaybackKey::FrameForward:
            form_.FrameStep_Key(true);
            return true;
        case PlaybackKey::FrameBack:
            form_.FrameStep_Key(false);
            return true;
        case PlaybackKey::ToggleContinue:
            if (!key->isAutoRepeat())
                form_.Continue_Key();
            return true;
        case PlaybackKey::NextRecording:
            form_.Step_Key(1);
            return true;
        case PlaybackKey::PreviousRecording:
            form_.Step_Key(-1);
            return true;
        case PlaybackKey::NextEvent:
            form_.Event_Key(true);
            return true;
        case PlaybackKey::PreviousEvent:
            form_.Event_Key(false);
            return true;
        case PlaybackKey::VolumeDown:
            form_.Volume_Key(-kKeyVolumeStep);
            return true;
        case PlaybackKey::VolumeUp:
            form_.Volume_Key(kKeyVolumeStep);
            return true;
        case PlaybackKey::Mute:
            if (!key->isAutoRepeat())
                form_.Mute_Key();
            return true;
        case PlaybackKey::FullScreen:
            if (!key->isAutoRepeat())
                form_.FullScreen_Key();
            return true;
        case PlaybackKey::LeaveFullScreen:
            // Full screen first: the export's note does not show there.
            return form_.Leave_FullScreen() || form_.Cancel_Clip();
        case PlaybackKey::RangeIn:
        case PlaybackKey::RangeOut:
            form_.Range_Key(action == PlaybackKey::RangeIn);
            return true;
        case PlaybackKey::ClearRange:
            form_.Clear_Range();
            return true;
        case PlaybackKey::ExportClip:
        case PlaybackKey::ExportShare:
            if (!key->isAutoRepeat())
                form_.Export_Clip(action == PlaybackKey::ExportShare);
            return true;
        default:
            // Keys of the map whose actions this window does not have:
            // taken all the same, so they never start a list's search.
            return true;
        }
        return false;
    }

    // PlaybackView over the window's controls. While the user drags the
    // handle, the player's reports do not move it: the bar keeps their value
    // aside until the release seeks.
    void SetSliderValue(int value) override {
        QSlider* bar = form_.Slider1;
        if (dragging_) {
            heldValue_ = std::clamp(value, bar->minimum(), bar->maximum());
            ShowClock();
        } else {
            bar->setValue(value);
        }
    }
    int SliderValue() const override { return dragging_ ? heldValue_ : form_.Slider1->value(); }
    void SetSliderSelLength(int length) override { form_.Set_Slider1SelLength(length); }
    void SetSliderToolTip(const std::string& text) override {
        QSlider* bar = form_.Slider1;
        const QString tip = Text(text) + form_.EventTip(form_.HoverSec);
        if (bar->toolTip() == tip)
            return;
        bar->setToolTip(tip);
        // A tip still showing (another control's, the pointer came from
        // there) goes: the time and an event's values show above the bar.
        if (QToolTip::isVisible() && bar->underMouse() && form_.RecordingLoaded)
            QToolTip::hideText();
    }
    float SliderWidthTwips() const override { return form_.Slider1_WidthTwips(); }
    float SliderTrackStartTwips() const override { return HandleCentre(false); }
    float SliderTrackSpanTwips() const override { return HandleCentre(true) - HandleCentre(false); }
    bool PointerOnSlider() const override { return form_.Slider1->underMouse(); }
    void SetTimeText(const std::string& text) override { form_.Label1->setText(Text(text)); }
    std::string TimeText() const override { return form_.Label1->text().toStdString(); }
    void SetGSensorTexts(const std::string& x, const std::string& y,
                         const std::string& z) override {
        form_.Label7->setText(Text(x));
        form_.Label18->setText(Text(y));
        form_.Label19->setText(Text(z));
    }
    void Show_GpsReadout(int slot, const std::string& separator) override {
        form_.Show_GpsReadout(slot, separator);
    }
    void Draw_ChartGrid() override { form_.Draw_ChartGrid(); }
    void Draw_SpeedTrace(ChartTraceForm form) override {
        form_.Draw_SpeedTrace(form == ChartTraceForm::Load ? TraceForm::Load : TraceForm::Playback);
    }
    void Draw_StopChart() override { form_.Draw_StopChart(); }
    void MoveChartCursorHome() override { form_.Move_ChartCursorHome(); }
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) override {
        return form_.Print_googleMap(route, marker);
    }
    void Refresh2() override { form_.WebBrowser1->RefreshPage(); }
    void LetEventsRun() override { form_.Let_EventsRun(); }
    void SetDeferredRefreshEnabled(bool enabled) override {
        if (enabled)
            form_.Timer4->start();
        else
            form_.Timer4->stop();
    }

    // The time under the pointer, in the clock's words, just above the bar
    // where the pointer is; hidden while no recording is loaded.
    void ShowHoverTime(double x) {
        QSlider* bar = form_.Slider1;
        if (!form_.RecordingLoaded || form_.Track->SliderSeconds < 1) {
            hover_->hide();
            return;
        }
        QString text = Text(ClockText(form_.HoverSec, form_.Track->RecTotalText));
        // Near an event's mark, the event's time and values too.
        if (const QString event = form_.EventNear(x); !event.isEmpty())
            text += QLatin1Char('\n') + event;
        hover_->setText(text);
        hover_->adjustSize();
        const int centre = bar->x() + static_cast<int>(std::lround(x));
        const int left = std::clamp(centre - hover_->width() / 2, 0,
                                    std::max(0, form_.width() - hover_->width()));
        hover_->move(left, bar->y() - hover_->height() - 2);
        hover_->raise();
        hover_->show();
    }

protected:
    // Slider1's mouse: every move reports the second under the pointer and
    // shows its time above the bar; a press and release on the bar is a
    // click, which seeks; a drag moves the handle with the pointer and seeks
    // at the release; each step of the wheel seeks 5 s. The bar's own paging
    // and steps are kept out: the position it shows comes from the player.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != form_.Slider1)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF at = mouse->position();
            MoveTo(mouse);
            if (pressed_ && form_.RecordingLoaded && (mouse->buttons() & Qt::LeftButton)) {
                if (!dragging_) {
                    heldValue_ = form_.Slider1->value();
                    dragging_ = true;
                }
                form_.Slider1->setValue(form_.HoverSec);
            }
            ShowHoverTime(at.x());
            return mouse->buttons() != Qt::NoButton;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                pressed_ = true;
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && pressed_) {
                pressed_ = false;
                const bool dragged = dragging_;
                dragging_ = false;
                const bool inside = form_.Slider1->rect().contains(mouse->position().toPoint());
                if (dragged || inside) {
                    // The second under the pointer where the click or the
                    // drag ends (a drag may end beside the bar).
                    MoveTo(mouse);
                    form_.Slider1_Click();
                }
                if (dragged)
                    ShowClock(); // the bar may already stand where the seek went
                if (!inside)
                    hover_->hide();
            }
            return true;
        }
        case QEvent::Leave:
            if (!pressed_)
                hover_->hide();
            return false;
        case QEvent::ToolTip:
            // The time shows above the bar at once; a late tip below would
            // only repeat it.
            return form_.RecordingLoaded;
        case QEvent::Wheel: {
            // Whole steps of the wheel (a fine wheel sends parts of one).
            wheelRest_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
            const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
            wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
            if (steps != 0 && !dragging_)
                form_.Seek_Key(steps * kKeySeekSeconds);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    void MoveTo(const QMouseEvent* mouse) {
        const QPointF at = mouse->position();
        form_.Slider1_MouseMove(mouse->buttons(), mouse->modifiers(),
                                static_cast<float>(at.x()) * form_.TwipsPerPixelX(),
                                static_cast<float>(at.y()) * form_.TwipsPerPixelY());
    }

    // The centre of the bar's handle at its first (or last) value, in twips
    // from the bar's left edge, as the bar's style places it.
    float HandleCentre(bool atMaximum) const {
        return static_cast<float>(EventMarks::HandleCentre(form_.Slider1, atMaximum)) *
               form_.TwipsPerPixelX();
    }

    // The kind of control that has the keyboard focus now.
    KeyFocus FocusKind() const {
        if (QApplication::activePopupWidget() != nullptr)
            return KeyFocus::Popup;
        const QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr)
            return KeyFocus::Other;
        if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
            qobject_cast<const QPlainTextEdit*>(focus) ||
            qobject_cast<const QAbstractSpinBox*>(focus))
            return KeyFocus::TextField;
        if (const auto* box = qobject_cast<const QComboBox*>(focus); box && box->isEditable())
            return KeyFocus::TextField;
        if (focus == form_.Dir1 || form_.Dir1->isAncestorOf(focus))
            return KeyFocus::FolderList;
        if (focus == form_.List1 || form_.List1->isAncestorOf(focus))
            return KeyFocus::RecordingList;
        return KeyFocus::Other;
    }

    // Sees every key press of the application, before the control that
    // has the focus.
    class KeyWatcher final : public QObject {
    public:
        explicit KeyWatcher(PlaybackWiring& wiring) : wiring_(wiring) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress)
                return wiring_.PlaybackKeyPress(watched, static_cast<QKeyEvent*>(event));
            return false;
        }

    private:
        PlaybackWiring& wiring_;
    };

    Form1& form_;
    PlaybackVariables variables_;
    SynchronizedReadout readout_;
    PlaybackControls controls_;
    bool pressed_ = false;
    bool dragging_ = false;
    int heldValue_ = 0; // the player's position while the handle is dragged
    int wheelRest_ = 0; // parts of a wheel step not yet acted on
    QLabel* hover_ = MakeHoverLabel(form_);
    std::vector<std::function<void()>> held_;
    KeyWatcher keys_{*this};
};

void Form1::PlaybackWiringDeleter::operator()(PlaybackWiring* wiring) const {
    delete wiring;
}

void Form1::Connect_Playback() {
    Chart = new ChartPanel(speeding, line1, {Label3, Label2, Label5}, [this] {
        return TwipsPerPixel{TwipsPerPixelX(), TwipsPerPixelY()};
    });
    Playback_.reset(new PlaybackWiring(*this));
    connect(Btn_play, &QAbstractButton::clicked, this, [this] { Btn_play_Click(); });
    connect(Btn_pause, &QAbstractButton::clicked, this, [this] { Btn_pause_Click(); });
    connect(Btn_stop, &QAbstractButton::clicked, this, [this] { Btn_stop_Click(); });
    picture1->SetPositionChangedHandler([this](double position, const std::string& text) {
        picture1_PositionChanged(position, text);
    });
    picture1->SetPlaybackEndedHandler([this] { picture1_PlaybackEnded(); });
    // The hover time needs moves without a pressed button too.
    Slider1->setMouseTracking(true);
    // Nor may the keyboard move it without seeking.
    Slider1->setFocusPolicy(Qt::NoFocus);
    Slider1->installEventFilter(Playback_.get());

    // The deck's clock and instruments, over the skin.
    PlayClock = new QLabel(this);
    PlayClock->setObjectName(QStringLiteral("PlayClock"));
    PlayClock->setGeometry(ClockPlace);
    PlayClock->setAlignment(Qt::AlignCenter);
    PlayClock->setTextFormat(Qt::PlainText);
    QFont clockFont;
    clockFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    clockFont.setPixelSize(13);
    clockFont.setBold(true);
    PlayClock->setFont(clockFont);
    PlayClock->setStyleSheet(QStringLiteral("color: #8fdcff; background: transparent;"));
    PlayClock->setToolTip(QStringLiteral("Elapsed / Total"));
    Compass = new CompassNeedle(this);
    Compass->setObjectName(QStringLiteral("Compass"));
    Compass->setGeometry(CompassPlace);
    GpsMark = new StatusMark(QColor(0x2e, 0xc4, 0xff), this);
    GpsMark->setObjectName(QStringLiteral("GpsMark"));
    GpsMark->setGeometry(GpsMarkPlace);
    GSensorMark = new StatusMark(QColor(0xff, 0xb0, 0x20), this);
    GSensorMark->setObjectName(QStringLiteral("GSensorMark"));
    GSensorMark->setGeometry(GSensorMarkPlace);
    for (QWidget* instrument :
         std::initializer_list<QWidget*>{PlayClock, Compass, GpsMark, GSensorMark})
        KeepPresses(instrument);
    // The clock follows the bar, which every report, Stop, the end, a
    // click and a load set.
    connect(Slider1, &QSlider::valueChanged, this, [this] { Playback_->ShowClock(); });
    connect(Slider1, &QSlider::rangeChanged, this, [this] { Playback_->ShowClock(); });
    Playback_->ShowClock();

    EventMarks = new class EventMarks(Slider1);

    SpeedNote = new QLabel(this);
    SpeedNote->setObjectName(QStringLiteral("SpeedNote"));
    // Under the clock's figures, inside its panel.
    SpeedNote->setGeometry(ClockPlace.x(), ClockPlace.bottom() - 11, ClockPlace.width(), 12);
    SpeedNote->setAlignment(Qt::AlignCenter);
    SpeedNote->setTextFormat(Qt::PlainText);
    QFont speedFont = clockFont;
    speedFont.setPixelSize(10);
    SpeedNote->setFont(speedFont);
    SpeedNote->setStyleSheet(QStringLiteral("color: #ffd060; background: transparent;"));
    SpeedNote->hide();
    KeepPresses(SpeedNote);

    // The playback keys, whichever control has the focus.
    Playback_->WatchKeys();
}

void Form1::Show_RecordingMarks() {
    SensorEvents = GSensorEvents(*Track, Track->RecSeconds,
                                 UserSettings.Number("events", "event_g", DefaultEventG, 0.01, 16));
    EventMarks->SetSeconds(SensorEvents.Seconds(), Track->RecSeconds);
    Show_Range();
    GpsMark->SetLit(Track->GpsCount > 0);
    GSensorMark->SetLit(Track->GsCount > 0);
    if (Track->GpsCount <= 0)
        Compass->SetHeading(std::nullopt);
    Playback_->ShowClock();
}

void Form1::Run_HeldPlaybackClicks() {
    Playback_->RunHeld();
}

// --- the chart ----------------------------------------------------------------

void Form1::Clear_Chart() {
    Chart->Clear();
}

void Form1::Draw_ChartGrid() {
    Chart->DrawGrid(*Track);
}

void Form1::Draw_SpeedTrace(TraceForm form) {
    Chart->DrawTrace(*Track,
                     form == TraceForm::Load ? ChartTraceForm::Load : ChartTraceForm::Playback);
}

void Form1::Set_SpeedAxis() {
    Chart->SetAxis(*Track);
}

void Form1::Show_SpeedAxisTexts(const SpeedAxisTexts& texts) {
    Chart->ShowAxisTexts(texts);
}

void Form1::Draw_StopChart() {
    Chart->DrawStopChart(*Track);
}

// --- the read-out -------------------------------------------------------------

std::string Form1::Format_PlayTime(int seconds) const {
    return vireo::Format_PlayTime(seconds, Track->RecTotalText);
}

void Form1::Show_GpsReadout(int slot, const std::string& separator) {
    const GpsReadoutTexts texts = MakeGpsReadout(*Track, slot, separator);
    ShowCardText(Label10, Text(texts.Speed));
    ShowCardText(Label17, Text(texts.Latitude));
    ShowCardText(Label16, Text(texts.Longitude));
    ShowCardText(Label15, Text(texts.Heading));
    Compass->SetHeading(IsSlot(slot) ? CourseDegrees(Track->GpsCourse[slot]) : std::nullopt);
}

// --- the handlers -------------------------------------------------------------

void Form1::picture1_PositionChanged(double position, const std::string&) {
    // While the row the player went on into loads, the store is rebuilt:
    // the next report after the load shows the new recording.
    if (PlayingOn)
        return;
    RunHandler("picture1_PositionChanged", [&] { Playback_->Readout().FollowPosition(position); });
}

void Form1::picture1_PlaybackEnded() {
    RunHandler("picture1_PlaybackEnded", [&] { Playback_->Controls().RewindAtEnd(); });
    Play_On();
}

void Form1::Btn_play_Click() {
    if (Playback_->HoldWhileLoading([this] { Btn_play_Click(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Btn_play_Click", [&] { Playback_->Controls().Play(); });
}

void Form1::Btn_pause_Click() {
    if (Playback_->HoldWhileLoading([this] { Btn_pause_Click(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Btn_pause_Click", [&] { Playback_->Controls().Pause(); });
}

void Form1::Btn_stop_Click() {
    if (Playback_->HoldWhileLoading([this] { Btn_stop_Click(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Btn_stop_Click", [&] { Playback_->Controls().Stop(); });
}

void Form1::PlayOrPause_Key() {
    if (Playback_->HoldWhileLoading([this] { PlayOrPause_Key(); }))
        return;
    if (PlayState == kPlaying || PlayState == kPaused)
        Btn_pause_Click();
    else
        Btn_play_Click();
}

void Form1::Seek_Key(int seconds) {
    if (Playback_->HoldWhileLoading([this, seconds] { Seek_Key(seconds); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Seek_Key", [&] { Playback_->Controls().SeekBy(seconds); });
}

bool Form1::Hold_WhileLoading(std::function<void()> key) {
    return Playback_->HoldWhileLoading(std::move(key));
}

void Form1::Event_Key(bool next) {
    if (Playback_->HoldWhileLoading([this, next] { Event_Key(next); }))
        return;
    if (Track->RecBase.empty() || picture1->Duration() <= 0)
        return;
    const int now = Slider1->value();
    const auto target = next ? SensorEvents.NextAfter(now) : SensorEvents.PreviousBefore(now);
    if (!target) {
        // On through the drive's other recordings, when they have one.
        if (Event_AcrossDrive(next))
            return;
        Show_FrameNote(next ? QStringLiteral("No further G-sensor event")
                            : QStringLiteral("No earlier G-sensor event"));
        return;
    }
    RunHandler("Event_Key", [&] { Playback_->Controls().SeekBy(*target - now); });
}

// "G-sensor event at 00:12: X 0.84 g, Y 0.17 g, Z 3.74 g" (the values
// when the log has them).
QString Form1::EventLine(int event) const {
    QString line =
        QStringLiteral("G-sensor event at ") + Text(MinutesSecondsText(std::max(0, event)));
    if (const auto g = SensorEvents.ValuesAt(event))
        line += QStringLiteral(": X %1 g, Y %2 g, Z %3 g")
                    .arg(g->X, 0, 'f', 2)
                    .arg(g->Y, 0, 'f', 2)
                    .arg(g->Z, 0, 'f', 2);
    return line;
}

// The tooltip's line about an event within a second of the pointer's.
QString Form1::EventTip(int second) const {
    for (int event : SensorEvents.Seconds())
        if (std::abs(event - second) <= 1)
            return QLatin1Char('\n') + EventLine(event);
    return {};
}

// The event whose mark is nearest to `x` (the bar's pixels), when it is
// within a few pixels: a mark is three pixels wide, and on a long
// recording a second is less than a pixel.
QString Form1::EventNear(double x) const {
    constexpr double kNearPixels = 5;
    std::optional<int> nearest;
    double distance = kNearPixels;
    for (int event : SensorEvents.Seconds()) {
        const double off = std::abs(EventMarks->MarkX(event) - x);
        if (off <= distance) {
            distance = off;
            nearest = event;
        }
    }
    return nearest ? EventLine(*nearest) : QString();
}

void Form1::Home_Key() {
    if (Playback_->HoldWhileLoading([this] { Home_Key(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Home_Key", [&] { Playback_->Controls().SeekToStart(); });
}

void Form1::Slider1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float) {
    RunHandler("Slider1_MouseMove", [&] { Playback_->Controls().HoverAt(x); });
}

void Form1::Slider1_Click() {
    if (!RecordingLoaded)
        return;
    RunHandler("Slider1_Click", [&] { Playback_->Controls().SeekToHover(); });
}

} // namespace vireo
