#pragma once
// Which tile source the map uses for this run: the one named on the command
// line, else the settings file's [map] tiles, else the OpenStreetMap
// standard tiles. Plain data; opening the source is the caller's job.

#include "map/tiles/TileSource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vireo {

class Settings;

namespace tiles {

inline constexpr const char* kDefaultTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr const char* kOsmAttribution = "\u00a9 OpenStreetMap contributors";
inline constexpr const char* kOsmCopyrightUrl = "https://www.openstreetmap.org/copyright";
inline constexpr long long kDefaultCacheMb = 300;

struct TileChoice {
    TileSourceSpec source;
    // For an online source: the credit line and where it links ("" for
    // none). Local sources bring their own.
    std::string attribution;
    std::string attributionUrl;
    std::uint64_t cacheBytes = static_cast<std::uint64_t>(kDefaultCacheMb) * 1024 * 1024;
};

// commandLine: the value of --tiles when given.
TileChoice ChooseTiles(const std::optional<std::string>& commandLine, const Settings& settings);

} // namespace tiles
} // namespace vireo
