#include "map/PageFile.h"

#include "base/FileBytes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vireo {

namespace {

// The marker picture is a few kilobytes; anything far bigger is not it.
constexpr std::size_t kMaxMarkerBytes = 1 << 20;

// The bytes of a regular file of at most kMaxMarkerBytes. A symbolic link,
// a FIFO, a device or a folder in its place is no file to copy: it is not
// followed and not waited on (a FIFO without a writer would block a plain
// open for ever).
std::optional<std::string> ReadMarker(const std::string& path) {
    std::string bytes;
    if (ReadWholeFile(path, kMaxMarkerBytes, bytes, Links::Refuse) != 0)
        return std::nullopt;
    return bytes;
}

// True when path is a folder (not a symbolic link to one) owned by the
// effective user that others may not enter. The checks are made on the
// opened folder itself, so a name swapped between a look and the use cannot
// slip through. A folder of ours open to others is closed to them, unless
// requirePrivate: then it is refused (others may have put things in it).
bool IsOwnFolder(const std::string& path, bool requirePrivate) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = !requirePrivate && ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

// Makes the folder (mode 0700, its missing parents as usual) unless it is
// there, then checks it is ours.
bool MakeOwnFolder(const std::string& path, bool requirePrivate) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec); // a failure shows in mkdir below
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsOwnFolder(path, requirePrivate);
}

std::string Join(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The page and the marker stay private to the user (the page holds the
// drive's route). No fsync: the rename already keeps readers from seeing half
// a page, and the page is rewritten every second during playback.
bool WritePrivately(const std::string& path, std::string_view bytes) {
    return WriteThroughTemporary(path, bytes) == 0;
}

} // namespace

PageFile::PageFile(std::string programFolder, std::string fallbackFolder,
                   std::function<PrivateFolder()> lastResort)
    : programFolder_(std::move(programFolder)), fallbackFolder_(std::move(fallbackFolder)),
      findLastResort_(std::move(lastResort)), fallback_{fallbackFolder_, false} {}

PageFile::~PageFile() {
    if (lastResortIsTemporary_ && !lastResort_.path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(lastResort_.path, ec);
    }
}

std::optional<std::string> PageFile::Write(std::string_view bytes) {
    // access() only asks; the write itself is the real test (root passes
    // access() on a read-only file system, a full disk passes it too).
    if (!programFolder_.empty() && IsUtf8(programFolder_) &&
        ::access(programFolder_.c_str(), W_OK | X_OK) == 0) {
        const std::string path = Join(programFolder_, kPageName);
        if (WritePrivately(path, bytes))
            return path;
    }
    if (auto path = WriteInto(fallback_, bytes))
        return path;
    if (lastResort_.path.empty() && findLastResort_) {
        PrivateFolder found = findLastResort_();
        lastResort_.path = std::move(found.path);
        lastResortIsTemporary_ = found.temporary;
        findLastResort_ = nullptr; // asked once: a fresh private folder per write would pile up
    }
    return WriteInto(lastResort_, bytes);
}

std::optional<std::string> PageFile::WriteInto(SideFolder& folder, std::string_view bytes) {
    if (folder.path.empty() || !IsUtf8(folder.path) || !Prepare(folder))
        return std::nullopt;
    const std::string path = Join(folder.path, kPageName);
    if (WritePrivately(path, bytes))
        return path;
    return std::nullopt;
}

// Creates the folder (or finds it ours) and keeps its copy of the marker
// picture the same as the one installed with the program.
bool PageFile::Prepare(SideFolder& folder) {
    if (!MakeOwnFolder(folder.path, folder.requirePrivate))
        return false;
    if (programFolder_.empty() || folder.markerChecked)
        return true;
    const std::string source = Join(programFolder_, kMarkerName);
    const auto icon = ReadMarker(source);
    if (!icon)
        return true; // nothing to copy; the page is still worth writing
    const std::string target = Join(folder.path, kMarkerName);
    const auto current = ReadMarker(target);
    // A marker that cannot be copied does not stop the page; it is tried again next time.
    folder.markerChecked = (current && *current == *icon) || WritePrivately(target, *icon);
    return true;
}

std::string ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path().string();
}

PrivateFolder PrivateRuntimeFolder() {
    // The user's runtime folder should be theirs alone, but XDG_RUNTIME_DIR
    // may name any folder, one others can write too: "vireo" there is taken
    // only when it is our own folder that nobody else may enter.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::string folder = Join(runtime, "vireo");
        if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(folder, true))
            return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vireo-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        return {};
    return PrivateFolder(name.data(), true);
}

std::string UserDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/vireo";
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return std::string(home) + "/.local/share/vireo";
    return {};
}

} // namespace vireo
