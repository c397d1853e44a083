// The playback controls, the read-out and the speed chart of the main
// window: the Qt side of PlaybackControls, SynchronizedReadout and
// SpeedChart. Everything that decides lives in those classes; this file
// hands them the window's controls and paints the chart.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "playback/ChartPicture.h"
#include "playback/PlaybackControls.h"
#include "playback/PlaybackView.h"
#include "playback/ReadoutText.h"
#include "playback/SpeedChart.h"
#include "playback/SynchronizedReadout.h"
#include "shell/CardText.h"
#include "shell/PictureButton.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <exception>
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

    // PlaybackView over the window's controls.
    void SetSliderValue(int value) override { form_.Slider1->setValue(value); }
    int SliderValue() const override { return form_.Slider1->value(); }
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

protected:
    // Slider1's mouse: every move reports the second under the pointer, a
    // press and release on the bar is a click, which seeks. The bar's own
    // paging, dragging and wheel steps are kept out: the position it shows
    // comes from the player.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != form_.Slider1)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF at = mouse->position();
            form_.Slider1_MouseMove(mouse->buttons(), mouse->modifiers(),
                                    static_cast<float>(at.x()) * form_.TwipsPerPixelX(),
                                    static_cast<float>(at.y()) * form_.TwipsPerPixelY());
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
                if (form_.Slider1->rect().contains(mouse->position().toPoint()))
                    form_.Slider1_Click();
            }
            return true;
        }
        case QEvent::Wheel:
            // Would move the handle without seeking: the bar would then
            // show a position the video is not at.
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    Form1& form_;
    ChartPicture* chart_; // a child of speeding
    PlaybackVariables variables_;
    SynchronizedReadout readout_;
    PlaybackControls controls_;
    std::vector<ChartLine> lines_;
    bool pressed_ = false;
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
    RunHandler("Btn_play_Click", [&] { Playback_->Controls().Btn_play_Click(); });
}

void Form1::Btn_pause_Click() {
    RunHandler("Btn_pause_Click", [&] { Playback_->Controls().Btn_pause_Click(); });
}

void Form1::Btn_stop_Click() {
    RunHandler("Btn_stop_Click", [&] { Playback_->Controls().Btn_stop_Click(); });
}

void Form1::Slider1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float) {
    RunHandler("Slider1_MouseMove", [&] { Playback_->Controls().Slider1_MouseMove(x); });
}

void Form1::Slider1_Click() {
    RunHandler("Slider1_Click", [&] { Playback_->Controls().Slider1_Click(); });
}

} // namespace vireo
