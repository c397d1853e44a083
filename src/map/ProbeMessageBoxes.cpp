#include "map/ProbeMessageBoxes.h"

#include <QMessageBox>
#include <QPointer>

namespace vireo {

ProbeMessageSink ProbeMessageBoxes(QWidget* parent) {
    return [window = QPointer<QWidget>(parent)](ProbeMessage kind, const std::string& text) {
        const QString caption = QStringLiteral("Vireo");
        const QString message = QString::fromStdString(text);
        if (kind == ProbeMessage::CleanupFailed)
            QMessageBox::warning(window, caption, message, QMessageBox::Ok);
        else
            QMessageBox::information(window, caption, message, QMessageBox::Ok);
    };
}

} // namespace vireo
