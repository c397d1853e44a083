// A folder of tiles as many tools write them: <z>/<x>/<y>.png (or .jpg,
// .jpeg, .webp), rows counted from the north as on the map. Only regular
// files are read, never blocking on a pipe, and never more than a tile's size
// limit. No symbolic link below the folder is followed, neither a tile nor a
// zoom or column folder: each part of a tile's path is opened in the folder
// opened before it, refusing links, so a link on the card cannot bring in
// what lies outside the tile folder.

#include "map/tiles/TileSource.h"

#include "base/FileBytes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo::tiles {
namespace {

std::optional<int> FolderZoom(const char* name) {
    const std::string_view text(name);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.size() > 2 || (text.size() > 1 && text[0] == '0') ||
        error != std::errc() || end != text.data() + text.size() || value > kMaxZoom)
        return std::nullopt;
    return value;
}

// The file `name` in the folder `folder` when it is a regular file (not a
// link) no larger than a tile may be.
std::optional<std::string> ReadTileFile(int folder, const std::string& name) {
    std::string bytes;
    if (ReadWholeFile(folder, name, kMaxTileBytes, bytes, Links::Refuse) != 0 || bytes.empty())
        return std::nullopt;
    return bytes;
}

// The folder `name` in `folder`, never through a link; -1 when it is none.
int OpenSubfolder(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class TileFolderSource final : public TileSource {
public:
    explicit TileFolderSource(std::string path) : path_(std::move(path)) {}
    ~TileFolderSource() override {
        if (root_ >= 0)
            ::close(root_);
    }
    TileFolderSource(const TileFolderSource&) = delete;
    TileFolderSource& operator=(const TileFolderSource&) = delete;

    std::optional<Tile> Read(int z, int x, int y) override {
        if (stopped_ || !problem_.empty() || !IsTileAddress(z, x, y) || z < range_.minZoom ||
            z > range_.maxZoom)
            return std::nullopt;
        const Descriptor zoom(OpenSubfolder(root_, std::to_string(z)));
        if (zoom.get() < 0)
            return std::nullopt;
        const Descriptor column(OpenSubfolder(zoom.get(), std::to_string(x)));
        if (column.get() < 0)
            return std::nullopt;
        const std::string row = std::to_string(y);
        for (const char* extension : {".png", ".jpg", ".jpeg", ".webp"}) {
            std::optional<std::string> bytes = ReadTileFile(column.get(), row + extension);
            if (!bytes)
                continue;
            std::string type = SniffImageType(*bytes);
            if (type.empty())
                return std::nullopt; // a file is there, but not a picture
            return Tile{std::move(*bytes), std::move(type)};
        }
        return std::nullopt;
    }

    TileRange Range() const override { return range_; }
    std::string Problem() const override { return problem_; }
    void Stop() override { stopped_ = true; }

    void Open() override {
        const std::string name = "the tile folder " + path_;
        // The folder the user named may itself be a link; what lies below it
        // is read through this descriptor only.
        root_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        const int listing = root_ < 0 ? -1 : ::dup(root_);
        DIR* folder = listing < 0 ? nullptr : ::fdopendir(listing);
        if (folder == nullptr) {
            problem_ = name + " cannot be opened: " + std::strerror(errno);
            if (listing >= 0)
                ::close(listing);
            return;
        }
        int low = kMaxZoom + 1, high = -1;
        while (const dirent* entry = stopped_ ? nullptr : ::readdir(folder)) {
            const std::optional<int> zoom = FolderZoom(entry->d_name);
            if (!zoom)
                continue;
            struct stat st {};
            if (::fstatat(root_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode))
                continue;
            low = std::min(low, *zoom);
            high = std::max(high, *zoom);
        }
        ::closedir(folder);
        if (high < 0) {
            problem_ = name + " holds no zoom folders (0, 1, 2 ... with x/y tiles inside)";
            return;
        }
        range_.minZoom = low;
        range_.maxZoom = high;
    }

    const std::string path_;
    int root_ = -1;
    std::atomic<bool> stopped_{false};
    TileRange range_;
    std::string problem_; // set while opening only
};

} // namespace

std::unique_ptr<TileSource> TileFolder(const std::string& path) {
    return std::make_unique<TileFolderSource>(path);
}

std::unique_ptr<TileSource> OpenTileFolder(const std::string& path) {
    auto source = TileFolder(path);
    source->Open();
    return source;
}

} // namespace vireo::tiles
