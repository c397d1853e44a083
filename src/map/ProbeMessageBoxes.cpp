#include "map/ProbeMessageBoxes.h"

#include <QMessageBox>
#include <QPointer>

namespace vireo {

ProbeMessageSink ProbeMessageBoxes(QWidget* parent) {
    return [window = QPointer<QWidget>(parent)](ProbeMessage kind, const std::string& text) {
        // The start-up message has no icon, the clean-up warning the warning icon.
        QMessageBox box(
            kind == ProbeMessage::CleanupFailed ? QMessageBox::Warning : QMessageBox::NoIcon,
            QStringLiteral("Vireo"), QString::fromStdString(text), QMessageBox::Ok, window);
        box.exec();
    };
}

} // namespace vireo
