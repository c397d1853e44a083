// The playback controls, the read-out and the speed chart of the main
// window: the Qt side of PlaybackControls, SynchronizedReadout and
// SpeedChart. Everything that decides lives in those classes; this file
// hands them the window's controls and paints the chart.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "playback/ChartPicture.h"
#include "playback/PlaybackControls.h"
#include "playback/PlaybackKeys.h"
#include "playback/PlaybackView.h"
#include "playback/ReadoutText.h"
#include "playback/SpeedChart.h"
#include "playback/SynchronizedReadout.h"
#include "shell/CardText.h"
#include "shell/DeckInstruments.h"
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
#include <utility>
#include <vector>

namespace vireo {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// An axis label of the chart. The layout gives these labels room for one
// digit; a longer value grows its label to the left (never past the
// window's edge), right-aligned beside the chart, instead of being cut to
// its first digit.
void ShowAxisText(QLabel* label, const std::string& text) {
    label->setText(Text(text));
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    if (needed <= label->width())
        return;
    QRect at = label->geometry();
    at.setLeft(std::max(0, at.right() + 1 - needed));
    label->setGeometry(at);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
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
    case Qt::Key_9:
        return KeyName::Nine;
    case Qt::Key_0:
        return KeyName::Zero;
    case Qt::Key_M:
        return KeyName::M;
    case Qt::Key_F:
        return KeyName::F;
    case Qt::Key_Escape:
        return KeyName::Escape;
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

// The handlers' objects, the chart's picture and the position bar's mouse
// events. It is the window's PlaybackView.
class Form1::PlaybackWiring final : public QObject, public PlaybackView {
public:
    explicit PlaybackWiring(Form1& form)
        : form_(form),
          chart_(new ChartPicture(form.speeding)), variables_{*form.Track,      form.Map,
                                                              form.PlayState,   form.PlayEnded,
                                                              form.MapTrackSec, form.HoverSec,
                                                              form.HoverText},
          readout_(variables_, *this), controls_(variables_, *form.picture1, *this) {}

    ~PlaybackWiring() override {
        // The player outlives us by a little (it is a child widget): it must
        // not call into handlers whose objects are gone.
        form_.picture1->SetPositionChangedHandler({});
        form_.picture1->SetPlaybackEndedHandler({});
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
        const PlaybackKey action = PlaybackKeyFor(KeyNameOf(key->key()), FocusKind(), command);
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
            return form_.Leave_FullScreen();
        }
        return false;
    }

    // The chart's size as it is now, in twips.
    ChartSize Size() const {
        return {static_cast<float>(form_.speeding->width()) * form_.TwipsPerPixelX(),
                static_cast<float>(form_.speeding->height()) * form_.TwipsPerPixelY()};
    }

    // A buffer for the lines of one drawing step, reused.
    std::vector<ChartLine>& Lines() {
        lines_.clear();
        return lines_;
    }
    void Paint() { chart_->Draw(lines_, form_.TwipsPerPixelX(), form_.TwipsPerPixelY()); }
    void ClearPicture() { chart_->Clear(); }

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
        const QString tip = Text(text);
        if (bar->toolTip() == tip)
            return;
        bar->setToolTip(tip);
        // A tip already showing follows the pointer's second.
        if (QToolTip::isVisible() && bar->underMouse())
            QToolTip::showText(QCursor::pos(), tip, bar);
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
    bool Print_googleMap(const std::string& PrintData, const std::string& GxData,
                         const std::string& Gydata) override {
        return form_.Print_googleMap(PrintData, GxData, Gydata);
    }
    void Refresh2() override { form_.WebBrowser1->Refresh2(); }
    void LetEventsRun() override { form_.Let_EventsRun(); }
    void SetTimer4Enabled(bool enabled) override {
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
        hover_->setText(Text(ClockText(form_.HoverSec, form_.Track->RecTotalText)));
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
        const QSlider* bar = form_.Slider1;
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = 0;
        option.maximum = 1;
        option.sliderPosition = atMaximum ? 1 : 0;
        option.sliderValue = option.sliderPosition;
        option.upsideDown = bar->invertedAppearance();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
        const double centre = handle.x() + handle.width() / 2.0;
        return static_cast<float>(centre) * form_.TwipsPerPixelX();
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
    ChartPicture* chart_; // a child of speeding
    PlaybackVariables variables_;
    SynchronizedReadout readout_;
    PlaybackControls controls_;
    std::vector<ChartLine> lines_;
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

    // The playback keys, whichever control has the focus.
    Playback_->WatchKeys();
}

void Form1::Show_RecordingMarks() {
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
    Playback_->ClearPicture();
}

void Form1::Draw_ChartGrid() {
    AppendChartGrid(*Track, Playback_->Size(), Playback_->Lines());
    Playback_->Paint();
}

void Form1::Draw_SpeedTrace(TraceForm form) {
    AppendSpeedTrace(*Track, Playback_->Size(),
                     form == TraceForm::Load ? ChartTraceForm::Load : ChartTraceForm::Playback,
                     Playback_->Lines());
    Playback_->Paint();
}

void Form1::Set_SpeedAxis() {
    Show_SpeedAxisTexts(SetSpeedAxis(*Track, Playback_->Size().Height));
}

void Form1::Show_SpeedAxisTexts(const SpeedAxisTexts& texts) {
    ShowAxisText(Label3, texts.Label3);
    ShowAxisText(Label2, texts.Label2);
    ShowAxisText(Label5, texts.Label5);
}

void Form1::Draw_StopChart() {
    Show_SpeedAxisTexts(AppendStopChart(*Track, Playback_->Size(), Playback_->Lines()));
    Playback_->Paint();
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
    RunHandler("picture1_PositionChanged",
               [&] { Playback_->Readout().picture1_PositionChanged(position); });
}

void Form1::picture1_PlaybackEnded() {
    RunHandler("picture1_PlaybackEnded", [&] { Playback_->Controls().picture1_PlaybackEnded(); });
}

void Form1::Btn_play_Click() {
    if (Playback_->HoldWhileLoading([this] { Btn_play_Click(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Btn_play_Click", [&] { Playback_->Controls().Btn_play_Click(); });
}

void Form1::Btn_pause_Click() {
    if (Playback_->HoldWhileLoading([this] { Btn_pause_Click(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Btn_pause_Click", [&] { Playback_->Controls().Btn_pause_Click(); });
}

void Form1::Btn_stop_Click() {
    if (Playback_->HoldWhileLoading([this] { Btn_stop_Click(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Btn_stop_Click", [&] { Playback_->Controls().Btn_stop_Click(); });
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

void Form1::Home_Key() {
    if (Playback_->HoldWhileLoading([this] { Home_Key(); }))
        return;
    if (!RecordingLoaded)
        return;
    RunHandler("Home_Key", [&] { Playback_->Controls().SeekToStart(); });
}

void Form1::Slider1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float) {
    RunHandler("Slider1_MouseMove", [&] { Playback_->Controls().Slider1_MouseMove(x); });
}

void Form1::Slider1_Click() {
    if (!RecordingLoaded)
        return;
    RunHandler("Slider1_Click", [&] { Playback_->Controls().Slider1_Click(); });
}

} // namespace vireo
