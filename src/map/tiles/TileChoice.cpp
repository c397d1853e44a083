/*
 * Resolves the tile source for this run: the command line first, then the settings, then the
 * default URL. It also sets the cache bound in bytes from cache_mb, and sets a credit line for URL
 * sources only.
 */
#include "map/tiles/TileChoice.h"

#include "base/Settings.h"

namespace vireo::tiles {

namespace {

// The OpenStreetMap servers ask for their credit wherever their tiles show,
// whatever the settings say.
bool IsOsmTemplate(const std::string& url) {
    // rfind(prefix, 0) == 0 is a starts-with test.
    for (const char* prefix : {"https://tile.openstreetmap.org/", "http://tile.openstreetmap.org/",
                               "https://{s}.tile.openstreetmap.org/"})
        if (url.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

TileChoice ChooseTiles(const std::optional<std::string>& commandLine, const Settings& settings) {
    TileChoice choice;
    const std::optional<std::string> named =
        commandLine ? commandLine : settings.Get("map", "tiles");
    choice.source = ParseTileSource(named ? *named : std::string(kDefaultTileUrl));
    // The value is cast to 64 bits before multiplying. The default 300 gives 314572800 bytes, and
    // 1 << 20 gives 2^40 bytes without overflowing int.
    choice.cacheBytes = static_cast<std::uint64_t>(
                            settings.Integer("map", "cache_mb", kDefaultCacheMb, 0, 1 << 20)) *
                        1024 * 1024;
    if (choice.source.kind == TileSourceSpec::Kind::Url) {
        if (IsOsmTemplate(choice.source.value)) {
            choice.attribution = kOsmAttribution;
            choice.attributionUrl = kOsmCopyrightUrl;
        } else {
            // Any other URL takes its credit from the settings' [map] attribution, passed through
            // PlainAttribution.
            choice.attribution = PlainAttribution(settings.String("map", "attribution", ""));
        }
    }
    return choice;
}

} // namespace vireo::tiles
