#pragma once
// A graphical push button: no caption, just its picture scaled to the button,
// darkened while pressed and lightened under the pointer so it still feels
// like a button on the skin.

#include <QAbstractButton>
#include <QPixmap>

namespace vireo {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(const QPixmap& picture, QWidget* parent = nullptr);

    const QPixmap& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap picture_;
    bool hovered_ = false;
};

} // namespace vireo
