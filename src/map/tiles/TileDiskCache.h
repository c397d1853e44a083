#pragma once
// The disk cache of tiles fetched online: one file per tile under
// <folder>/<z>/<x>/<y>.tile holding a small header (freshness, the server's
// validators, the type) and the tile's bytes. Bounded in bytes: when a Put
// goes beyond the bound, the tiles stored longest ago go first. Every file is
// written to a temporary name in its folder and renamed into place; folders
// are made private (0700). Anything in the folder that is not a whole tile of
// ours (a damaged file, a stranger's file) is ignored. Safe to use from any
// thread. Several programs may share a folder; each keeps its own tally.

#include "map/tiles/TileSource.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vireo::tiles {

struct CachedTile {
    Tile tile;
    std::string etag;         // the server's ETag, "" when none
    std::string lastModified; // the server's Last-Modified, "" when none
    long long freshUntil = 0; // unix seconds; until then no need to ask again
};

class TileDiskCache {
public:
    // The folder is made when the first tile is stored. A tally of what it
    // holds is built on first need, from the files' sizes and times alone.
    TileDiskCache(std::string folder, std::uint64_t maxBytes);

    // The stored tile even when it is stale; nullopt when none or damaged.
    std::optional<CachedTile> Get(int z, int x, int y) const;
    // Stores (or replaces) a tile; false when it is not a picture, too large,
    // or cannot be written. Evicts the oldest tiles beyond maxBytes.
    bool Put(int z, int x, int y, const CachedTile& tile);
    // The server said the stored tile is still good (a 304 answer).
    void Refresh(int z, int x, int y, long long freshUntil);

    // The bytes the cache holds now, by its tally.
    std::uint64_t Bytes() const;
    const std::string& Folder() const { return folder_; }

    // $XDG_CACHE_HOME/vireo/tiles when that is an absolute path, else
    // $HOME/.cache/vireo/tiles; "" when neither tells where.
    static std::string DefaultFolder(const char* xdgCacheHome, const char* home);

private:
    struct Entry {
        std::uint64_t bytes = 0;
        std::int64_t stamp = 0; // when stored, nanoseconds
    };
    using Key = std::uint64_t; // the tile's place among all tiles of all zooms
    static Key KeyOf(int z, int x, int y);
    std::string PathOf(int z, int x, int y) const;
    void ScanLocked() const;
    void NoteLocked(Key key, std::uint64_t bytes, std::int64_t stamp) const;
    void ForgetLocked(Key key) const;
    bool WriteLocked(int z, int x, int y, const CachedTile& tile);
    bool EvictLocked(Key keep);

    std::string folder_;
    std::uint64_t maxBytes_;
    mutable std::mutex mutex_;
    mutable bool scanned_ = false;
    mutable std::uint64_t total_ = 0;
    mutable std::int64_t lastStamp_ = 0;
    mutable std::unordered_map<Key, Entry> entries_;
    mutable std::multimap<std::int64_t, Key> byAge_;
};

} // namespace vireo::tiles
