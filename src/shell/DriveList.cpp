#include "shell/DriveList.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

namespace vireo {

namespace {

QString EntryText(const QStorageInfo& volume) {
    const QString name = volume.displayName();
    if (name.isEmpty() || name == volume.rootPath())
        return volume.rootPath();
    return volume.rootPath() + QStringLiteral(" [") + name + QStringLiteral("]");
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    Refresh();
    SetDriveOf(QDir::currentPath());
}

void DriveList::Refresh() {
    const QString keep = count() > 0 ? Drive() : QString();
    QList<QStorageInfo> volumes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        // Kernel and memory file systems (proc, sysfs, tmpfs, ...) hold no
        // recordings; a device-backed volume or the root may.
        if (v.isRoot() || v.device().startsWith("/dev/"))
            volumes.append(v);
    }
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
        if (a.isRoot() != b.isRoot())
            return a.isRoot();
        return a.rootPath() < b.rootPath();
    });
    const QSignalBlocker quiet(this);
    clear();
    for (const QStorageInfo& v : volumes) {
        if (findData(v.rootPath()) < 0)
            addItem(EntryText(v), v.rootPath());
    }
    if (!keep.isEmpty())
        SetDriveOf(keep);
}

QString DriveList::Drive() const {
    return currentData().toString();
}

void DriveList::SetDriveOf(const QString& folder) {
    const QStorageInfo volume(folder);
    const QString root = volume.isValid() ? volume.rootPath() : QStringLiteral("/");
    int index = findData(root);
    if (index < 0) {
        addItem(volume.isValid() ? EntryText(volume) : root, root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

} // namespace vireo
