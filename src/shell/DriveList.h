#pragma once
// The drive picker: one entry per mounted volume the user could keep
// recordings on (the root file system first, the home folder's volume,
// removable media, network and FUSE mounts; see MountTable), plus the volume
// of the folder shown. The list is read again each time it drops down, so a
// card put in meanwhile is there.

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace vireo {

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // Lists the volumes again (after a card was inserted, say) and keeps the
    // current one selected when it is still there.
    void Refresh();

    // The root folder of the selected volume ("/" for the root file system).
    QString Drive() const;
    // Selects the volume that holds the given folder (adds it if missing).
    void SetDriveOf(const QString& folder);

    void showPopup() override;

private:
    // Volumes shown because a folder on them was (any mount the folder list
    // walked onto), kept while they stay mounted.
    QStringList visited_;
};

} // namespace vireo
