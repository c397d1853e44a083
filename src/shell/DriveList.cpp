/*
 * Fills a combo box with mounted volumes: the mount table and the by-label links are passed to
 * PickableVolumes, and each volume is named by VolumeEntryText. "/" is then put first if it is
 * missing, and any volume a shown folder sat on is added. Each item's data is the volume's root
 * path, which Drive returns and findData matches. Refresh keeps the selection by that root and
 * runs again before every drop-down.
 */
#include "shell/DriveList.h"

#include "shell/MountTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <map>
#include <string>

namespace vireo {

namespace {

QString EntryText(const QStorageInfo& volume) {
    const QString name = volume.displayName();
    // A volume without a display name of its own shows only its root path; otherwise it reads like
    // "/media/card [CARD]".
    if (name.isEmpty() || name == volume.rootPath())
        return volume.rootPath();
    return volume.rootPath() + QStringLiteral(" [") + name + QStringLiteral("]");
}

// udev's names of /dev/disk/by-label spell some bytes as "\xHH".
QString LabelName(const QString& linkName) {
    QByteArray bytes = QFile::encodeName(linkName);
    QByteArray out;
    for (int i = 0; i < bytes.size(); ++i) {
        // Only a backslash, 'x' and two characters that read as hex are replaced: "MY\x20CARD"
        // becomes "MY CARD". Any other backslash is copied as it is.
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes[i]);
    }
    return QString::fromUtf8(out);
}

// Volume labels by device (its canonical path).
std::map<QString, QString> VolumeLabels() {
    std::map<QString, QString> labels;
    QDirIterator links(QStringLiteral("/dev/disk/by-label"), QDir::System | QDir::Files);
    while (links.hasNext()) {
        const QFileInfo link(links.next());
        // Keyed by the link's resolved target so that it matches a device path resolved the same
        // way; links that do not resolve are skipped.
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty())
            labels[device] = LabelName(link.fileName());
    }
    return labels;
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    Refresh();
    SetDriveOf(QDir::currentPath());
}

void DriveList::Refresh() {
    // The selection is taken before clear() loses it. In the constructor the list is still empty,
    // and the SetDriveOf call that follows selects instead.
    const QString keep = count() > 0 ? Drive() : QString();
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    const QByteArray mountInfo =
        table.open(QIODevice::ReadOnly | QIODevice::Text) ? table.readAll() : QByteArray();
    const std::map<QString, QString> labels = VolumeLabels();
    const auto labelOf = [&labels](const std::string& device) {
        // A device path that does not resolve is looked up as written.
        const QString canonical = QFileInfo(QFile::decodeName(device.c_str())).canonicalFilePath();
        const auto it =
            labels.find(canonical.isEmpty() ? QFile::decodeName(device.c_str()) : canonical);
        return it == labels.end() ? std::string() : it->second.toStdString();
    };
    const std::vector<PickableVolume> volumes =
        PickableVolumes(std::string_view(mountInfo.constData(), mountInfo.size()),
                        QFile::encodeName(QDir::homePath()).toStdString(), labelOf);

    // Signals stay blocked until Refresh returns, including the reselection, so listeners see no
    // index changes from clearing and refilling the list.
    const QSignalBlocker quiet(this);
    clear();
    for (const PickableVolume& v : volumes) {
        const QString root = QFile::decodeName(v.MountPoint.c_str());
        // Two mounts on the same mount point give only one entry, the first.
        if (findData(root) < 0)
            addItem(QString::fromStdString(VolumeEntryText(v)), root);
    }
    if (findData(QStringLiteral("/")) < 0)
        insertItem(0, QStringLiteral("/"), QStringLiteral("/"));
    // Volumes the folder list has walked onto stay while they are mounted.
    QStringList still;
    for (const QString& root : visited_) {
        const QStorageInfo volume(root);
        // A visited root stays only while QStorageInfo resolves it to a volume with exactly that
        // root; once the card is unmounted the path falls to the parent volume, and the entry
        // drops out.
        if (!volume.isValid() || volume.rootPath() != root)
            continue;
        still << root;
        if (findData(root) < 0)
            addItem(EntryText(volume), root);
    }
    visited_ = still;
    if (!keep.isEmpty())
        SetDriveOf(keep);
}

void DriveList::showPopup() {
    // A card put in since the list was last filled shows up now.
    Refresh();
    QComboBox::showPopup();
}

QString DriveList::Drive() const {
    return currentData().toString();
}

void DriveList::SetDriveOf(const QString& folder) {
    const QStorageInfo volume(folder);
    // A folder QStorageInfo cannot resolve falls back to "/".
    const QString root = volume.isValid() ? volume.rootPath() : QStringLiteral("/");
    int index = findData(root);
    if (index < 0) {
        addItem(volume.isValid() ? EntryText(volume) : root, root);
        index = count() - 1;
        // Recording the root in visited_ lets the next Refresh keep an entry that PickableVolumes
        // did not list.
        if (volume.isValid() && !visited_.contains(root))
            visited_ << root;
    }
    setCurrentIndex(index);
}

} // namespace vireo
