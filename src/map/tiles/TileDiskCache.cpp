/*
 * Keeps each tile as one file: a 32-byte header (magic, freshUntil, four lengths), then the type,
 * ETag, Last-Modified and tile bytes. An in-memory tally maps each tile's index over all zooms to
 * its size and stamp. ScanLocked builds the tally lazily, from directory names, sizes and mtimes.
 * WriteLocked writes through a temporary file and sets the file's mtime to a strictly rising
 * stamp. EvictLocked then deletes the oldest stamps until the total fits. Put and Refresh take the
 * mutex, then scan, write and evict. Get reads the file alone, without lock or tally.
 */
#include "map/tiles/TileDiskCache.h"

#include "base/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vireo::tiles {
namespace {

// A tile file: this magic, then freshUntil (8 bytes), the lengths of the type,
// the ETag, the Last-Modified text and the tile (4 bytes each, little end
// first), then those four in that order.
constexpr char kMagic[8] = {'V', 'I', 'R', 'E', 'O', 'T', 'C', '1'};
// 8 magic bytes, 8 for freshUntil and four 4-byte lengths: 32 bytes.
constexpr std::size_t kHeaderBytes = 8 + 8 + 4 * 4;
constexpr std::size_t kMaxTypeBytes = 32;
constexpr std::size_t kMaxValidatorBytes = 512;
// The largest file ReadTileFile accepts; it is passed to ReadWholeFile as its limit.
constexpr std::size_t kMaxFileBytes =
    kHeaderBytes + kMaxTypeBytes + 2 * kMaxValidatorBytes + kMaxTileBytes;
constexpr const char* kSuffix = ".tile";
constexpr const char* kTempPrefix = ".tile-tmp-";
// A temporary file this old was left by a program that stopped mid-write.
constexpr std::int64_t kStaleTempNs = 3600LL * 1'000'000'000;

// Little end first: the value 0x0102 in 4 bytes is written 02 01 00 00.
void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint64_t GetNumber(const char* in, int bytes) {
    std::uint64_t value = 0;
    // Reads back what PutNumber wrote, from the last byte down.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Wall-clock time, so stamps compare with file mtimes, also those left by an earlier run.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t MtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Makes every missing folder of `path` private to the user.
bool MakeFolders(const std::string& path) {
    // Tries mkdir at each '/' and at the end. For "/a/b" it makes "/a", then "/a/b". EEXIST also
    // covers a file of that name, hence the final check that the path is a directory.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<int> Number(std::string_view text, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leading zeros are refused, so "07" never names the same tile as "7". Empty text, over 10
    // digits, trailing text and values above most are refused too.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0') ||
        error != std::errc() || end != text.data() + text.size() || value < 0 || value > most)
        return std::nullopt;
    return value;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened yields no names.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

std::optional<CachedTile> ReadTileFile(const std::string& path) {
    std::string data;
    if (ReadWholeFile(path, kMaxFileBytes, data, Links::Refuse) != 0)
        return std::nullopt;
    if (data.size() < kHeaderBytes || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const char* h = data.data();
    const auto freshUntil = static_cast<long long>(GetNumber(h + 8, 8));
    const std::uint64_t typeBytes = GetNumber(h + 16, 4), etagBytes = GetNumber(h + 20, 4),
                        modifiedBytes = GetNumber(h + 24, 4), tileBytes = GetNumber(h + 28, 4);
    // Each length is capped, and their sum must match the file exactly. Lengths 9, 0, 0 and 1000
    // accept only a 1041-byte file.
    if (typeBytes > kMaxTypeBytes || etagBytes > kMaxValidatorBytes ||
        modifiedBytes > kMaxValidatorBytes || tileBytes > kMaxTileBytes ||
        kHeaderBytes + typeBytes + etagBytes + modifiedBytes + tileBytes != data.size())
        return std::nullopt;
    CachedTile tile;
    std::size_t at = kHeaderBytes + typeBytes; // the type is taken from the bytes
    tile.etag = data.substr(at, etagBytes);
    at += etagBytes;
    tile.lastModified = data.substr(at, modifiedBytes);
    at += modifiedBytes;
    tile.tile.bytes = data.substr(at);
    tile.tile.mimeType = SniffImageType(tile.tile.bytes);
    tile.freshUntil = freshUntil;
    // A file whose bytes are no known picture counts as no tile.
    if (tile.tile.mimeType.empty())
        return std::nullopt;
    return tile;
}

} // namespace

TileDiskCache::TileDiskCache(std::string folder, std::uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {
    // Trailing slashes are dropped, but a lone "/" is kept, so PathOf never builds "//".
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

TileDiskCache::Key TileDiskCache::KeyOf(int z, int x, int y) {
    // The tiles of lower zooms come first: (4^z - 1) / 3 of them.
    const std::uint64_t before = ((std::uint64_t{1} << (2 * z)) - 1) / 3;
    // z=2, x=3, y=1: before = 15/3 = 5, plus (1 << 2) + 3 gives key 12. Each zoom's y*2^z+x fills
    // 0..4^z-1, so keys never collide.
    return before + (static_cast<std::uint64_t>(y) << z) + static_cast<std::uint64_t>(x);
}

std::string TileDiskCache::PathOf(int z, int x, int y) const {
    return folder_ + '/' + std::to_string(z) + '/' + std::to_string(x) + '/' + std::to_string(y) +
           kSuffix;
}

std::optional<CachedTile> TileDiskCache::Get(int z, int x, int y) const {
    // An empty folder means no cache: nothing is read or written.
    if (folder_.empty() || !IsTileAddress(z, x, y))
        return std::nullopt;
    return ReadTileFile(PathOf(z, x, y));
}

void TileDiskCache::NoteLocked(Key key, std::uint64_t bytes, std::int64_t stamp) const {
    // The old entry is forgotten first, so a replaced tile's size is not counted twice. lastStamp_
    // keeps the largest stamp seen, including scanned ones.
    ForgetLocked(key);
    entries_[key] = Entry{bytes, stamp};
    byAge_.emplace(stamp, key);
    total_ += bytes;
    lastStamp_ = std::max(lastStamp_, stamp);
}

void TileDiskCache::ForgetLocked(Key key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return;
    // Several keys may share a stamp, such as files with equal mtimes, so the range is searched
    // for this key.
    for (auto [at, end] = byAge_.equal_range(found->second.stamp); at != end; ++at) {
        if (at->second == key) {
            byAge_.erase(at);
            break;
        }
    }
    total_ -= found->second.bytes;
    entries_.erase(found);
}

// The tally from the files alone: their names, sizes and times. Nothing is
// opened; a damaged tile counts until it is evicted or replaced.
void TileDiskCache::ScanLocked() const {
    // The scan runs once per object; after that, NoteLocked and ForgetLocked keep the tally.
    if (scanned_)
        return;
    scanned_ = true;
    const std::int64_t now = NowNs();
    for (const std::string& zName : Names(folder_)) {
        const std::optional<int> z = Number(zName, kMaxZoom);
        if (!z)
            continue;
        const std::string zFolder = folder_ + '/' + zName;
        for (const std::string& xName : Names(zFolder)) {
            // At z=3, x and y may run 0..7.
            const std::optional<int> x = Number(xName, (1 << *z) - 1);
            if (!x)
                continue;
            const std::string xFolder = zFolder + '/' + xName;
            for (const std::string& name : Names(xFolder)) {
                const std::string path = xFolder + '/' + name;
                struct stat st {};
                // lstat, so links and anything but regular files are never counted.
                if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
                if (name.rfind(kTempPrefix, 0) == 0) {
                    // Only temporary files over an hour old are removed; a younger one may belong
                    // to a writer still at work.
                    if (now - MtimeNs(st) > kStaleTempNs)
                        ::unlink(path.c_str());
                    continue;
                }
                const std::size_t suffix = name.size() - std::strlen(kSuffix);
                if (name.size() <= std::strlen(kSuffix) ||
                    name.compare(suffix, std::string::npos, kSuffix) != 0)
                    continue;
                // "7.tile" gives the row text "7".
                const std::optional<int> y =
                    Number(std::string_view(name).substr(0, suffix), (1 << *z) - 1);
                if (!y)
                    continue;
                NoteLocked(KeyOf(*z, *x, *y), static_cast<std::uint64_t>(st.st_size), MtimeNs(st));
            }
        }
    }
}

bool TileDiskCache::WriteLocked(int z, int x, int y, const CachedTile& tile) {
    const std::string xFolder = folder_ + '/' + std::to_string(z) + '/' + std::to_string(x);
    if (!MakeFolders(xFolder))
        return false;
    // A type too long is stored empty; ReadTileFile ignores the stored type anyway.
    const std::string type = tile.tile.mimeType.size() <= kMaxTypeBytes ? tile.tile.mimeType : "";
    // A validator too long to keep is dropped: the tile is then fetched anew
    // once stale, never sent back wrong.
    const std::string etag = tile.etag.size() <= kMaxValidatorBytes ? tile.etag : "";
    const std::string modified =
        tile.lastModified.size() <= kMaxValidatorBytes ? tile.lastModified : "";
    std::string data(kMagic, sizeof kMagic);
    PutNumber(data, static_cast<std::uint64_t>(tile.freshUntil), 8);
    PutNumber(data, type.size(), 4);
    PutNumber(data, etag.size(), 4);
    PutNumber(data, modified.size(), 4);
    PutNumber(data, tile.tile.bytes.size(), 4);
    data += type;
    data += etag;
    data += modified;
    data += tile.tile.bytes;

    // The file's time is its place in the eviction order, also after a
    // restart: strictly later than any tile stored before it.
    const std::int64_t stamp = std::max(NowNs(), lastStamp_ + 1);
    // UTIME_OMIT leaves the access time alone. The mtime becomes the stamp, so a later scan
    // rebuilds the same order.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(stamp / 1'000'000'000), stamp % 1'000'000'000}};
    WriteOptions options;
    options.Pattern = xFolder + '/' + kTempPrefix + "XXXXXX";
    options.Finish = [&times](int fd) { return ::futimens(fd, times) == 0; };
    if (WriteThroughTemporary(PathOf(z, x, y), data, options) != 0)
        return false;
    // The tally counts the whole file, header included, as the scan's st_size does.
    NoteLocked(KeyOf(z, x, y), data.size(), stamp);
    return true;
}

bool TileDiskCache::EvictLocked(Key keep) {
    // Oldest stamp first. The iterator moves on before ForgetLocked erases its element. The tile
    // just written is skipped, so false means it alone exceeds the bound.
    for (auto at = byAge_.begin(); total_ > maxBytes_ && at != byAge_.end();) {
        const Key key = at->second;
        ++at;
        if (key == keep)
            continue;
        // The key's place among all tiles gives its z/x/y back.
        int z = 0;
        // Reverses KeyOf. For key 12: KeyOf(2,0,0)=5 fits and KeyOf(3,0,0)=21 does not, so z=2,
        // inZoom=7, x=7&3=3, y=7>>2=1.
        while (z < kMaxZoom && KeyOf(z + 1, 0, 0) <= key)
            ++z;
        const std::uint64_t inZoom = key - KeyOf(z, 0, 0);
        const auto x = static_cast<int>(inZoom & ((std::uint64_t{1} << z) - 1));
        const auto y = static_cast<int>(inZoom >> z);
        ::unlink(PathOf(z, x, y).c_str());
        ForgetLocked(key);
    }
    return total_ <= maxBytes_;
}

bool TileDiskCache::Put(int z, int x, int y, const CachedTile& tile) {
    // These checks need no lock. A refused tile never touches the disk or the tally.
    if (folder_.empty() || !IsTileAddress(z, x, y) || tile.tile.bytes.size() > kMaxTileBytes ||
        SniffImageType(tile.tile.bytes).empty())
        return false;
    std::lock_guard lock(mutex_);
    ScanLocked();
    if (!WriteLocked(z, x, y, tile))
        return false;
    const Key key = KeyOf(z, x, y);
    if (!EvictLocked(key)) {
        // Larger than the whole cache may be.
        ::unlink(PathOf(z, x, y).c_str());
        ForgetLocked(key);
        return false;
    }
    return true;
}

void TileDiskCache::Refresh(int z, int x, int y, long long freshUntil) {
    if (folder_.empty() || !IsTileAddress(z, x, y))
        return;
    std::lock_guard lock(mutex_);
    // The tile is read and rewritten under the lock. Its new stamp puts it last in the eviction
    // order, like a tile just stored.
    std::optional<CachedTile> tile = ReadTileFile(PathOf(z, x, y));
    if (!tile)
        return;
    ScanLocked();
    tile->freshUntil = freshUntil;
    if (WriteLocked(z, x, y, *tile))
        EvictLocked(KeyOf(z, x, y));
}

std::uint64_t TileDiskCache::Bytes() const {
    std::lock_guard lock(mutex_);
    // Asking for Bytes first builds the tally when needed.
    ScanLocked();
    return total_;
}

std::string TileDiskCache::DefaultFolder(const char* xdgCacheHome, const char* home) {
    // Only absolute paths count: an XDG_CACHE_HOME of "cache" falls through to HOME.
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/')
        return std::string(xdgCacheHome) + "/vireo/tiles";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/vireo/tiles";
    return "";
}

} // namespace vireo::tiles
