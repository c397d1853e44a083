#pragma once
// Which mounted volumes the drive list offers, from the kernel's mount table
// (/proc/self/mountinfo): the root file system, the volume of the home
// folder, removable media (mounted under /media, /run/media or /mnt), and
// network and FUSE file systems the user mounted (NFS, SMB/CIFS, sshfs, MTP),
// each once. Never the kernel's and the system's own mounts (/proc, /sys,
// /dev, /run, /boot, /boot/efi), memory and overlay file systems, nor
// images mounted from a loop device (snap packages and the like).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// One line of the mount table, its escapes (\040 for a blank, ...) undone.
struct MountEntry {
    std::string Device;     // major:minor
    std::string Root;       // the folder of the file system mounted here
    std::string MountPoint; // where it is mounted
    std::string Type;       // file system type ("ext4", "nfs4", "fuse.sshfs")
    std::string Source;     // "/dev/sdb1", "nas:/export", "//nas/share"
};

// The lines of a mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

struct PickableVolume {
    std::string MountPoint;
    // The volume's label, or the share a network volume comes from; empty
    // when there is none (the mount point then names it).
    std::string Label;
};

// The volumes to offer, the root first, then the home folder's volume, then
// the rest by mount point. `labelOf` gives a block device's volume label
// ("" when it has none).
std::vector<PickableVolume>
PickableVolumes(std::string_view mountInfo, std::string_view homeFolder,
                const std::function<std::string(const std::string& device)>& labelOf);

// The drive list's text for a volume: "LABEL  (mount point)", or the mount
// point alone.
std::string VolumeEntryText(const PickableVolume& volume);

} // namespace vireo
