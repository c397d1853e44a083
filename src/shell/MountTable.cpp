/*
 * Turns the kernel's mount table text into the volumes the drive list offers. ParseMountInfo
 * splits each line into blank-separated fields, finds the lone "-" that ends the optional fields,
 * and undoes the octal escapes in the paths, type and source. PickableVolumes works only on those
 * entries. It keeps the topmost mount at each place, drops pseudo and loop-device file systems,
 * and ranks the rest as root, home volume or other. A file system that shows up again at another
 * place is offered once. The result is sorted by rank and then by mount point, with a label when
 * one can be found. VolumeEntryText turns one result into the list's text.
 */
#include "shell/MountTable.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace vireo {

namespace {

// "\040" and the like: the kernel writes blanks, tabs, newlines and
// backslashes in paths as three octal digits.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    // A backslash is decoded only when three octal digits follow it; any other backslash is copied
    // as it is. For example, "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

// Runs of blanks count as one separator and never give an empty field, so leading, trailing or
// doubled blanks change nothing.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// `path` is `folder` or lies below it.
bool Within(std::string_view path, std::string_view folder) {
    // Every path lies within "/". For other folders, the character after the prefix must be '/',
    // so "/mnt" covers "/mnt" and "/mnt/card" but not "/mntx".
    if (folder == "/")
        return true;
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

// Kernel, memory and image file systems: nothing a user keeps recordings on.
const std::set<std::string, std::less<>> kPseudoTypes{"autofs",
                                                      "binfmt_misc",
                                                      "bpf",
                                                      "cgroup",
                                                      "cgroup2",
                                                      "configfs",
                                                      "debugfs",
                                                      "devpts",
                                                      "devtmpfs",
                                                      "efivarfs",
                                                      "fusectl",
                                                      "hugetlbfs",
                                                      "mqueue",
                                                      "nsfs",
                                                      "overlay",
                                                      "proc",
                                                      "pstore",
                                                      "ramfs",
                                                      "rpc_pipefs",
                                                      "securityfs",
                                                      "selinuxfs",
                                                      "squashfs",
                                                      "sysfs",
                                                      "tmpfs",
                                                      "tracefs",
                                                      "nfsd",
                                                      "fuse.lxcfs",
                                                      "fuse.portal",
                                                      "fuse.gvfsd-fuse",
                                                      "fuse.snapfuse",
                                                      "fuse.fuse-overlayfs",
                                                      "fuse.squashfuse"};

// The system's own places; removable media under /run/media are let in
// before this is asked.
const std::array<std::string_view, 9> kSystemFolders{
    "/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/snap", "/var/lib", "/tmp"};

const std::set<std::string, std::less<>> kNetworkTypes{"nfs",  "nfs4",  "cifs",
                                                       "smb3", "smbfs", "9p"};

bool IsRemovablePlace(std::string_view mountPoint) {
    return Within(mountPoint, "/media") || Within(mountPoint, "/run/media") ||
           Within(mountPoint, "/mnt");
}

bool IsSystemPlace(std::string_view mountPoint) {
    return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                       [&](std::string_view folder) { return Within(mountPoint, folder); });
}

// Any "fuse." type counts here. The pseudo FUSE types are dropped by kPseudoTypes before this is
// asked for a candidate.
bool IsNetworkOrFuse(const MountEntry& m) {
    return kNetworkTypes.count(m.Type) > 0 || m.Type.rfind("fuse.", 0) == 0;
}

bool FromLoopDevice(const MountEntry& m) {
    return m.Source.rfind("/dev/loop", 0) == 0;
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may have no newline, and it is still parsed. Empty lines give no fields
        // and are skipped.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::vector<std::string_view> f = Fields(line);
        // id parent major:minor root mountpoint options [optional...] - type source super
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // The "-" must have at least six fields before it (id through options) and at least two
        // after it (type and source). Otherwise the line is skipped.
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        MountEntry m;
        // The major:minor field is kept as written. Only the path-like fields can carry escapes.
        m.Device = std::string(f[2]);
        m.Root = Unescape(f[3]);
        m.MountPoint = Unescape(f[4]);
        m.Type = Unescape(dash[1]);
        m.Source = Unescape(dash[2]);
        entries.push_back(std::move(m));
    }
    return entries;
}

std::vector<PickableVolume>
PickableVolumes(std::string_view mountInfo, std::string_view homeFolder,
                const std::function<std::string(const std::string& device)>& labelOf) {
    const std::vector<MountEntry> mounts = ParseMountInfo(mountInfo);
    // A later mount on the same place hides the one before it.
    std::map<std::string_view, std::size_t> topmost;
    // The map keys are views into `mounts`, which stays unchanged until the function returns. A
    // later index overwrites an earlier one, so each place maps to its last mount.
    for (std::size_t i = 0; i < mounts.size(); ++i)
        topmost[mounts[i].MountPoint] = i;

    // The home folder's volume: the deepest mount point above it.
    std::string_view homePlace;
    // The map runs in key order, and ">=" keeps the longest place that contains the home folder.
    // For example, with "/" and "/home" mounted, "/home/u" gets "/home". An empty home folder
    // leaves homePlace empty.
    for (const auto& [place, index] : topmost)
        if (!homeFolder.empty() && Within(homeFolder, place) && place.size() >= homePlace.size())
            homePlace = place;

    struct Candidate {
        int rank; // 0 root, 1 home, 2 the rest
        const MountEntry* mount;
    };
    std::vector<Candidate> picked;
    // One entry per volume: the same file system mounted twice (a bind
    // mount, a card mounted in two places) shows at the place it was
    // mounted first.
    std::set<std::pair<std::string, std::string>> seen;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& m = mounts[i];
        const std::string& place = m.MountPoint;
        // Hidden mounts, pseudo types and loop devices are never candidates, whatever their place.
        if (topmost[place] != i || kPseudoTypes.count(m.Type) > 0 || FromLoopDevice(m))
            continue;
        int rank = -1;
        if (place == "/")
            rank = 0;
        else if (place == homePlace && !IsSystemPlace(place))
            rank = 1;
        else if (IsRemovablePlace(place) || (IsNetworkOrFuse(m) && !IsSystemPlace(place)))
            rank = 2;
        // A mount that is not root, not the home volume, not under a removable place and not a
        // network or FUSE mount outside the system folders is not offered.
        if (rank < 0)
            continue;
        // Mounts whose major device number is 0 are kept without the duplicate check. Others are
        // dropped when their device and root were already offered. Only ranked mounts enter
        // `seen`, so the first offered place in table order wins.
        const bool blockDevice = m.Device.rfind("0:", 0) != 0;
        if (blockDevice && !seen.insert({m.Device, m.Root}).second)
            continue;
        picked.push_back({rank, &m});
    }
    // Equal ranks are ordered by mount point in byte order.
    std::stable_sort(picked.begin(), picked.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.mount->MountPoint < b.mount->MountPoint;
    });

    std::vector<PickableVolume> volumes;
    for (const Candidate& c : picked) {
        const MountEntry& m = *c.mount;
        PickableVolume volume{m.MountPoint, {}};
        // A "/dev/" source asks `labelOf`, which may return an empty label. A network or FUSE
        // source is shown only when it looks like "host:path" or "//host/share". Everything else
        // gets an empty label.
        if (m.Source.rfind("/dev/", 0) == 0 && labelOf)
            volume.Label = labelOf(m.Source);
        else if (IsNetworkOrFuse(m) &&
                 (m.Source.find(':') != std::string::npos || m.Source.rfind("//", 0) == 0))
            volume.Label = m.Source;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::string VolumeEntryText(const PickableVolume& volume) {
    // An empty label, or one equal to the mount point, gives the mount point alone. Otherwise the
    // text looks like "CARD  (/media/u/CARD)", with two blanks before the parenthesis.
    if (volume.Label.empty() || volume.Label == volume.MountPoint)
        return volume.MountPoint;
    return volume.Label + "  (" + volume.MountPoint + ")";
}

} // namespace vireo
