// The drive list's volumes from a real mount table: a laptop with a separate
// home partition, snap packages, an SD card the desktop mounted, an exFAT
// card under /run/media (mounted a second time elsewhere), network shares,
// sshfs and an MTP phone, and the kernel's and the system's own mounts.
#include "shell/MountTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vireo {
namespace {

const char* const kMountInfo =
    R"(22 28 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
23 28 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw
24 23 0:6 / /sys/kernel/security rw,nosuid,nodev,noexec,relatime shared:8 - securityfs securityfs rw
25 28 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8123456k,nr_inodes=2030864,mode=755,inode64
26 25 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts rw,gid=5,mode=620,ptmxmode=000
27 28 0:25 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1627000k,mode=755,inode64
28 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro
29 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw,nsdelegate,memory_recursiveprot
30 28 259:3 / /home rw,relatime shared:30 - ext4 /dev/nvme0n1p3 rw
31 28 259:4 / /boot rw,relatime shared:31 - ext4 /dev/nvme0n1p4 rw
32 31 259:1 / /boot/efi rw,relatime shared:32 - vfat /dev/nvme0n1p1 rw,fmask=0077,dmask=0077,codepage=437,iocharset=iso8859-1,shortname=mixed,errors=remount-ro
45 28 7:0 / /snap/core22/1122 ro,nodev,relatime shared:33 - squashfs /dev/loop0 ro,errors=continue,threads=single
46 28 7:1 / /snap/firefox/3836 ro,nodev,relatime shared:34 - squashfs /dev/loop1 ro,errors=continue,threads=single
47 28 0:40 / /tmp rw,nosuid,nodev shared:80 - tmpfs tmpfs rw,inode64
48 28 0:41 / /var/lib/docker/overlay2/4f1c/merged rw,relatime shared:81 - overlay overlay rw,lowerdir=/var/lib/docker/overlay2/l/A:/var/lib/docker/overlay2/l/B,upperdir=/var/lib/docker/overlay2/4f1c/diff,workdir=/var/lib/docker/overlay2/4f1c/work
50 27 0:48 / /run/user/1000 rw,nosuid,nodev,relatime shared:650 - tmpfs tmpfs rw,size=1626996k,nr_inodes=406749,mode=700,uid=1000,gid=1000,inode64
51 50 0:49 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:700 - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000,group_id=1000
52 50 0:50 / /run/user/1000/doc rw,nosuid,nodev,relatime shared:701 - fuse.portal portal rw,user_id=1000,group_id=1000
60 28 179:1 / /media/alice/DASHCAM rw,nosuid,nodev,relatime shared:720 - vfat /dev/mmcblk0p1 rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,iocharset=iso8859-1,shortname=mixed,showexec,utf8,flush,errors=remount-ro
61 27 8:17 / /run/media/alice/SD\040CARD rw,nosuid,nodev,relatime shared:721 - exfat /dev/sdb1 rw,uid=1000,gid=1000,fmask=0022,dmask=0022,iocharset=utf8,errors=remount-ro
62 28 8:17 / /mnt/card rw,relatime shared:722 - exfat /dev/sdb1 rw,fmask=0022,dmask=0022,iocharset=utf8,errors=remount-ro
63 28 0:55 / /mnt/nas rw,relatime shared:723 - nfs4 nas.local:/export/cams rw,vers=4.2,rsize=1048576,wsize=1048576,namlen=255,hard,proto=tcp,timeo=600,retrans=2,sec=sys,clientaddr=192.168.1.20,local_lock=none,addr=192.168.1.5
64 30 0:56 / /home/alice/share rw,relatime shared:724 - cifs //nas/share rw,vers=3.1.1,cache=strict,username=alice,uid=1000,noforceuid,gid=1000,noforcegid,addr=192.168.1.5,file_mode=0755,dir_mode=0755,soft,nounix,serverino,mapposix,rsize=4194304,wsize=4194304,bsize=1048576,echo_interval=60,actimeo=1
65 30 0:57 / /home/alice/remote rw,nosuid,nodev,relatime shared:725 - fuse.sshfs alice@server:/srv/cams rw,user_id=1000,group_id=1000
66 30 0:58 / /home/alice/phone rw,nosuid,nodev,relatime shared:726 - fuse.jmtpfs jmtpfs rw,user_id=1000,group_id=1000
67 28 8:33 / /media/alice/OLD rw,relatime shared:727 - vfat /dev/sdc1 rw
68 28 8:49 / /media/alice/OLD rw,relatime shared:728 - ext4 /dev/sdd1 rw
)";

TEST(MountTable, ParsesTheFieldsAroundTheOptionalOnesAndUndoesEscapes) {
    const std::vector<MountEntry> all = ParseMountInfo(kMountInfo);
    // All 27 lines of the table are complete, so each gives an entry, the kernel's own mounts
    // included.
    ASSERT_EQ(all.size(), 27u);
    // Index 19 is the line with mount ID 61: its optional field shared:721 stands between the
    // options and the "-", so the type and source must be found after the separator, not at fixed
    // positions.
    const MountEntry& card = all[19];
    EXPECT_EQ(card.Device, "8:17");
    EXPECT_EQ(card.Root, "/");
    // The \040 in the table has become a real space.
    EXPECT_EQ(card.MountPoint, "/run/media/alice/SD CARD");
    EXPECT_EQ(card.Type, "exfat");
    EXPECT_EQ(card.Source, "/dev/sdb1");
    // A line cut short is skipped, not half read.
    EXPECT_TRUE(ParseMountInfo("36 35 98:0 /mnt1 /mnt2 rw,noatime master:1\n").empty());
}

// Of the table's mounts, the ones dropped are the kernel's and system's (proc, sys, dev, run, tmp,
// boot, the EFI partition), the snap squashfs images, the docker overlay, the gvfs and portal FUSE
// mounts, the second mount of /dev/sdb1 at /mnt/card and the vfat volume hidden under the later
// mount on /media/alice/OLD. The expected order is the root, then the rest by mount point.
TEST(MountTable, OffersWhatAUserPicksFromEachOnceWithAReadableName) {
    // Labels are keyed by source device; the root's /dev/nvme0n1p2 has none, and the root still
    // reads as "/".
    const std::map<std::string, std::string> labels{{"/dev/nvme0n1p3", "home"},
                                                    {"/dev/mmcblk0p1", "DASHCAM"},
                                                    {"/dev/sdb1", "SD CARD"},
                                                    {"/dev/sdc1", "UNDER"},
                                                    {"/dev/sdd1", "ON TOP"}};
    // An unknown device gets an empty label, which the entry text then leaves out.
    const auto labelOf = [&](const std::string& device) {
        const auto it = labels.find(device);
        return it == labels.end() ? std::string() : it->second;
    };
    std::vector<std::string> texts;
    // The home folder /home/alice lies on /home, whose label "home" is shown for it.
    for (const PickableVolume& v : PickableVolumes(kMountInfo, "/home/alice", labelOf))
        texts.push_back(VolumeEntryText(v));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "/",                                            // the root first
                         "home  (/home)",                                // the home folder's
                         "/home/alice/phone",                            // MTP
                         "alice@server:/srv/cams  (/home/alice/remote)", // sshfs
                         "//nas/share  (/home/alice/share)",             // SMB
                         "DASHCAM  (/media/alice/DASHCAM)",              // an SD card
                         "ON TOP  (/media/alice/OLD)",                   // the mount on top
                         "nas.local:/export/cams  (/mnt/nas)",           // NFS
                         "SD CARD  (/run/media/alice/SD CARD)",          // exFAT, not /mnt/card
                     }));
}

// The second line mounts a subtree of the same device 8:2 at /srv/bob; with /home/bob on the root
// file system, only the root remains to pick.
TEST(MountTable, TheHomeOnTheRootFileSystemIsTheRoot) {
    const char* table = "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                        "29 28 8:2 /home/bob /srv/bob rw shared:1 - ext4 /dev/sda2 rw\n";
    // A null label lookup is accepted; entries then carry no labels.
    const std::vector<PickableVolume> volumes = PickableVolumes(table, "/home/bob", nullptr);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].MountPoint, "/");
}

} // namespace
} // namespace vireo
