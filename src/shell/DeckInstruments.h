#pragma once
// The instruments on the deck under the video, drawn over the skin: the
// compass's needle (the skin draws its dial) and the telemetry panel's
// marks, lit when the loaded recording has that kind of data.

#include <QColor>
#include <QWidget>

#include <optional>

namespace vireo {

class CompassNeedle : public QWidget {
    Q_OBJECT
public:
    explicit CompassNeedle(QWidget* parent = nullptr);

    // Degrees clockwise from north; without a heading the needle points
    // north, dimmed.
    void SetHeading(std::optional<double> degrees);
    std::optional<double> Heading() const { return heading_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> heading_;
};

class StatusMark : public QWidget {
    Q_OBJECT
public:
    StatusMark(const QColor& lit, QWidget* parent = nullptr);

    void SetLit(bool lit);
    bool Lit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    bool lit_ = false;
};

} // namespace vireo
