/*
 * Checks the grabbed frame, makes its folder, converts the pixels, attaches the texts and writes a
 * PNG through QSaveFile, which replaces the target only on commit; each failure returns its reason
 * as text.
 */
#include "playback/FramePicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace vireo {

std::string WriteFramePicture(const MoviePlayer::Frame& frame, const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& texts) {
    // The buffer must hold stride × height bytes: 1280 wide at stride 5120 with 720 rows needs
    // 3686400.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < static_cast<std::size_t>(frame.stride) * frame.height)
        return "no picture";
    const QString file = QString::fromStdString(path);
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return "cannot make " + folder.toStdString();
    // Blue, green, red, unused: Qt's 32-bit RGB on a little-endian machine.
    QImage image(frame.pixels.data(), frame.width, frame.height, frame.stride,
                 QImage::Format_RGB32);
    // The converted copy owns its pixels at three bytes each, so the frame's buffer is no longer
    // read.
    image = image.convertToFormat(QImage::Format_RGB888);
    for (const auto& [key, value] : texts)
        image.setText(QString::fromStdString(key), QString::fromStdString(value));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString().toStdString();
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) {
        out.cancelWriting();
        return writer.errorString().toStdString();
    }
    if (!out.commit())
        return out.errorString().toStdString();
    return {};
}

} // namespace vireo
