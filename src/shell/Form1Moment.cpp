// The keys for finding and keeping a moment: a frame kept as a picture,
// the playback speed, single frames.
#include "shell/Form1.h"

#include "playback/FramePicture.h"
#include "playback/FrameSnapshot.h"
#include "playback/PlaybackVariables.h"
#include "shell/PictureButton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace vireo {

namespace {

constexpr double kSlowest = 0.25;
constexpr double kFastest = 8;

// ~/.config/user-dirs.dirs, where desktops say which folder holds pictures.
std::string UserDirsText() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    QString path;
    if (config != nullptr && config[0] == '/')
        path = QFile::decodeName(config) + QStringLiteral("/user-dirs.dirs");
    else if (home != nullptr && home[0] == '/')
        path = QFile::decodeName(home) + QStringLiteral("/.config/user-dirs.dirs");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024).toStdString();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

QString SpeedText(double speed) {
    return QString::number(speed, 'g', 3) + QChar(0x00d7);
}

} // namespace

void Form1::SaveFrame_Key() {
    if (Track->RecBase.empty() || picture1->Duration() <= 0) {
        Show_FrameNote(QStringLiteral("No recording loaded: no frame to keep"));
        return;
    }
    QElapsedTimer took;
    took.start();
    const auto frame = picture1->GrabFrame();
    if (!frame) {
        Show_FrameNote(QStringLiteral("Frame not saved: no picture on screen yet"));
        return;
    }
    const std::string folder =
        SnapshotFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"), UserDirsText());
    if (folder.empty()) {
        Show_FrameNote(QStringLiteral("Frame not saved: no pictures folder"));
        return;
    }
    const double second = Slider1->value();
    const std::string path =
        FreeSnapshotPath(folder, SnapshotBaseName(Track->RecBase, second), Exists);
    // The file's own name, as the card spells it.
    std::string name = picture1->FileName();
    name = name.substr(name.find_last_of('/') + 1);
    const std::string problem =
        path.empty() ? std::string("every name is taken")
                     : WriteFramePicture(*frame, path, SnapshotTexts(*Track, name, second));
    if (!problem.empty()) {
        Show_FrameNote(QStringLiteral("Frame not saved: ") + QString::fromStdString(problem));
        return;
    }
    Show_FrameNote(QStringLiteral("Frame saved: ") + QFile::decodeName(path.c_str()));
    LastFrameSaveMs = took.elapsed();
}

void Form1::Speed_Key(int steps) {
    double speed = picture1->Speed();
    if (steps > 0)
        speed = std::min(kFastest, speed * 2);
    else if (steps < 0)
        speed = std::max(kSlowest, speed / 2);
    else
        speed = 1;
    picture1->SetSpeed(speed);
    SpeedNote->setText(SpeedText(speed));
    SpeedNote->setVisible(speed != 1);
    SpeedNote->raise();
}

void Form1::FrameStep_Key(bool forward) {
    if (PlayState == kPlaying || Track->RecBase.empty() || picture1->Duration() <= 0)
        return;
    picture1->StepFrame(forward);
}

void Form1::Show_FrameNote(const QString& text) {
    if (FrameNote == nullptr) {
        FrameNote = new QLabel(this);
        FrameNote->setObjectName(QStringLiteral("FrameNote"));
        FrameNote->setTextFormat(Qt::PlainText);
        FrameNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FrameNote->setStyleSheet(
            QStringLiteral("color: #8fdcff; background: rgba(0, 0, 0, 160); padding: 0 6px;"));
        KeepPresses(FrameNote);
    }
    // In the title strip, over the list's note while it shows.
    FrameNote->setFont(ListNote->font());
    FrameNote->setText(FrameNote->fontMetrics().elidedText(text, Qt::ElideMiddle, 560));
    FrameNote->setToolTip(text);
    const QRect buttons = reducefrom->geometry().united(endfrom->geometry());
    FrameNote->setGeometry(buttons.x() - 8 - 580, buttons.y(), 580, buttons.height());
    FrameNote->raise();
    FrameNote->show();
    auto* hide = new QTimer(FrameNote);
    hide->setSingleShot(true);
    connect(hide, &QTimer::timeout, FrameNote, [note = FrameNote, hide] {
        hide->deleteLater();
        if (note->property("shownBy").value<QObject*>() == hide)
            note->hide();
    });
    FrameNote->setProperty("shownBy", QVariant::fromValue<QObject*>(hide));
    hide->start(5000);
}

} // namespace vireo
