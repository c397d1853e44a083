// The keys for finding and keeping a moment: a frame kept as a picture,
// the playback speed, single frames.
#include "shell/Form1.h"

#include "clip/PngFile.h"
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
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// Speed_Key doubles and halves within these bounds: from 1 the speed goes 2, 4, 8 and stays at 8;
// down it goes 0.5, 0.25 and stays at 0.25.
constexpr double kSlowest = 0.25;
constexpr double kFastest = 8;

// ~/.config/user-dirs.dirs, where desktops say which folder holds pictures.
std::string UserDirsText() {
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME plus /.config is
    // used, and when neither is absolute the path stays empty and no text is returned.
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
    // At most 64 KiB of the file is read.
    return file.read(64 * 1024).toStdString();
}

// lstat, so a link whose target is gone still holds its name.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Three significant digits with a times sign: 0.25 gives "0.25×", 8 gives "8×".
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
    auto frame = picture1->GrabFrame();
    if (!frame) {
        Show_FrameNote(QStringLiteral("Frame not saved: no picture on screen yet"));
        return;
    }
    // An empty folder means SnapshotFolder found no pictures folder from the environment or the
    // desktop's list.
    const std::string folder =
        SnapshotFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"), UserDirsText());
    if (folder.empty()) {
        Show_FrameNote(QStringLiteral("Frame not saved: no pictures folder"));
        return;
    }
    const double second = Slider1->value();
    // A name of its own, held by its temporary file from now on: a second S
    // while this picture is written takes the next number.
    const auto temporary = [](const std::string& path) {
        // For "/pics/a.png" the temporary is "/pics/.a.png.part"; with no slash, npos + 1 is 0 and
        // the whole name gets the dot and suffix.
        const auto slash = path.find_last_of('/');
        return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".part";
    };
    std::string path;
    std::string problem;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        problem = "cannot make " + folder;
    } else {
        path = FreeSnapshotPath(
            folder, SnapshotBaseName(Track->RecBase, second),
            [&](const std::string& p) { return Exists(p) || Exists(temporary(p)); });
        if (path.empty())
            problem = "every name is taken";
    }
    int held = -1;
    if (problem.empty()) {
        // O_EXCL makes the claim atomic: if another save created the temporary first, open fails
        // and errno's text becomes the problem. The empty file is closed at once and left for the
        // writer to fill.
        held = ::open(temporary(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (held < 0)
            problem = std::strerror(errno);
        else
            ::close(held);
    }
    if (!problem.empty()) {
        Show_FrameNote(QStringLiteral("Frame not saved: ") + QString::fromStdString(problem));
        return;
    }
    // The file's own name, as the card spells it.
    std::string name = picture1->FileName();
    // With no slash in the name, npos + 1 wraps to 0 and the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);
    // The picture is turned into RGB and encoded on a thread of its own:
    // the video goes on meanwhile.
    Run_Apart(
        [frame = std::move(*frame), path, part = temporary(path),
         texts = SnapshotTexts(*Track, name, second), problem = std::make_shared<std::string>()] {
            // The grab has four bytes a pixel in rows of `stride` bytes; the output packs three
            // bytes a pixel with no row padding.
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
            // A grab shorter than stride × height rows would be read past its end, so it is
            // refused.
            if (frame.width <= 0 || frame.height <= 0 ||
                frame.pixels.size() < static_cast<std::size_t>(frame.stride) * frame.height) {
                *problem = "no picture";
            } else {
                // Blue, green, red, unused in each pixel of the grab.
                for (int y = 0; y < frame.height; ++y) {
                    const unsigned char* in =
                        frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride;
                    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * frame.width * 3;
                    for (int x = 0; x < frame.width; ++x, in += 4, out += 3) {
                        out[0] = in[2];
                        out[1] = in[1];
                        out[2] = in[0];
                    }
                }
                *problem = WritePng(part, rgb.data(), frame.width, frame.height, texts);
            }
            // The picture takes its final name only once fully written; on any failure the
            // temporary is removed, which frees the name for the next save.
            if (problem->empty() && std::rename(part.c_str(), path.c_str()) != 0)
                *problem = std::strerror(errno);
            if (!problem->empty())
                std::remove(part.c_str());
            return *problem;
        },
        [this, path, took](const std::string& failed) {
            if (!failed.empty()) {
                Show_FrameNote(QStringLiteral("Frame not saved: ") +
                               QString::fromStdString(failed));
                return;
            }
            Show_FrameNote(QStringLiteral("Frame saved: ") + QFile::decodeName(path.c_str()));
            // Time from the key press to the saved file, kept only when the save succeeded.
            LastFrameSaveMs = took.elapsed();
        });
}

void Form1::Speed_Key(int steps) {
    double speed = picture1->Speed();
    // Only the sign of `steps` matters; zero goes back to normal speed.
    if (steps > 0)
        speed = std::min(kFastest, speed * 2);
    else if (steps < 0)
        speed = std::max(kSlowest, speed / 2);
    else
        speed = 1;
    picture1->SetSpeed(speed);
    SpeedNote->setText(SpeedText(speed));
    // At normal speed the note is hidden.
    SpeedNote->setVisible(speed != 1);
    SpeedNote->raise();
}

void Form1::FrameStep_Key(bool forward) {
    // Frame steps only while not playing and with a recording open.
    if (PlayState == kPlaying || Track->RecBase.empty() || picture1->Duration() <= 0)
        return;
    picture1->StepFrame(forward);
}

void Form1::Show_FrameNote(const QString& text) {
    // The label is made on the first note and reused for every later one.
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
    // Elided in the middle to 560 pixels; the tooltip keeps the whole text.
    FrameNote->setText(FrameNote->fontMetrics().elidedText(text, Qt::ElideMiddle, 560));
    FrameNote->setToolTip(text);
    const QRect buttons = reducefrom->geometry().united(endfrom->geometry());
    // 580 pixels wide, ending 8 pixels left of the two buttons, as tall as they are.
    FrameNote->setGeometry(buttons.x() - 8 - 580, buttons.y(), 580, buttons.height());
    FrameNote->raise();
    FrameNote->show();
    // Each note gets its own timer, and "shownBy" names the latest: an older timer only deletes
    // itself, so a new note always stays the full 5 seconds.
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
