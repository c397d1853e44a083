#include "playback/ChartPanel.h"

#include "playback/ChartPicture.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vireo {

namespace {

// An axis label of the chart. The layout gives these labels room for one
// digit; a longer value grows its label to the left (never past the
// window's edge), right-aligned beside the chart, instead of being cut to
// its first digit.
void ShowAxisText(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    if (needed <= label->width())
        return;
    QRect at = label->geometry();
    at.setLeft(std::max(0, at.right() + 1 - needed));
    label->setGeometry(at);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

} // namespace

ChartPanel::ChartPanel(QWidget* picture, QWidget* cursor, ChartAxisLabels axis,
                       std::function<TwipsPerPixel()> twipsPerPixel)
    : QObject(picture), picture_(picture), cursor_(cursor), axis_(axis),
      twipsPerPixel_(std::move(twipsPerPixel)), canvas_(new ChartPicture(picture)) {}

ChartPanel::~ChartPanel() = default;

void ChartPanel::Clear() {
    canvas_->Clear();
}

void ChartPanel::DrawGrid(TrackStore& track) {
    AppendChartGrid(track, Size(), Lines());
    Paint();
}

void ChartPanel::DrawTrace(TrackStore& track, ChartTraceForm form) {
    AppendSpeedTrace(track, Size(), form, Lines());
    Paint();
}

void ChartPanel::SetAxis(TrackStore& track) {
    ShowAxisTexts(SetSpeedAxis(track, Size().Height));
}

void ChartPanel::DrawStopChart(TrackStore& track) {
    ShowAxisTexts(AppendStopChart(track, Size(), Lines()));
    Paint();
}

void ChartPanel::ShowAxisTexts(const SpeedAxisTexts& texts) {
    ShowAxisText(axis_.Top, texts.Top);
    ShowAxisText(axis_.Upper, texts.Upper);
    ShowAxisText(axis_.Lower, texts.Lower);
}

void ChartPanel::MoveCursorHome() {
    cursor_->move(picture_->x(), cursor_->y());
}

ChartSize ChartPanel::Size() const {
    const TwipsPerPixel scale = twipsPerPixel_();
    return {static_cast<float>(picture_->width()) * scale.X,
            static_cast<float>(picture_->height()) * scale.Y};
}

std::vector<ChartLine>& ChartPanel::Lines() {
    lines_.clear();
    return lines_;
}

void ChartPanel::Paint() {
    const TwipsPerPixel scale = twipsPerPixel_();
    canvas_->Draw(lines_, scale.X, scale.Y);
}

} // namespace vireo
