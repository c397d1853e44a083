#pragma once
// Where the map's tiles come from, chosen at run time: nothing (the plain
// ground), an online raster tile server named by a URL template, an MBTiles
// file or a folder of z/x/y tiles. The local sources live here; the online
// one is fetched by the window's side and kept in a TileDiskCache.
//
// Everything here treats what it reads as hostile: a tile is only ever handed
// on when its bytes are a PNG, JPEG or WebP picture no larger than
// kMaxTileBytes, and text from a file (an attribution) is plain text with its
// control characters removed and its length capped.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::tiles {

// What the user named: "none", an http(s) URL template with {z}, {x}, {y}
// (and optionally {s}), an MBTiles file, or a folder of z/x/y.png|jpg|webp
// tiles. `problem` is "" or one line saying why the source cannot be used;
// the map then shows the ground.
struct TileSourceSpec {
    enum class Kind { None, Url, Mbtiles, Folder } kind = Kind::None;
    std::string value; // the template, or the path ("~/" expanded)
    std::string problem;
};

// Checks a template's placeholders and looks at a path (a folder, a file
// beginning like SQLite). Blank text and "none" (any case) are Kind::None.
// Never throws.
TileSourceSpec ParseTileSource(std::string_view text);

// One tile's bytes and their type: image/png, image/jpeg or image/webp.
struct Tile {
    std::string bytes;
    std::string mimeType;
};

// The type the bytes themselves show; "" when not PNG, JPEG or WebP.
std::string SniffImageType(std::string_view bytes);

constexpr std::size_t kMaxTileBytes = 2 * 1024 * 1024;

// The highest zoom any source may claim (2^30 tiles a side still fit an int).
constexpr int kMaxZoom = 30;

// Whether z/x/y names a tile at all: 0 <= z <= kMaxZoom, 0 <= x, y < 2^z.
bool IsTileAddress(int z, int x, int y);

// The area a source covers, in degrees (WGS 84).
struct TileBounds {
    double west = -180.0;
    double south = -85.0511287798;
    double east = 180.0;
    double north = 85.0511287798;
};

struct TileRange {
    int minZoom = 0;
    int maxZoom = 19;
    std::string attribution;          // plain text, never markup
    std::optional<TileBounds> bounds; // when the source says
};

// Text from a file or a settings line made fit to show as an attribution:
// invalid UTF-8 and control characters dropped (line breaks and tabs become
// spaces), runs of blanks folded, at most kMaxAttributionBytes bytes, cut at
// a character boundary. It is still to be shown as plain text.
constexpr std::size_t kMaxAttributionBytes = 300;
std::string PlainAttribution(std::string_view text);

// The URL of one tile: {z}, {x}, {y} replaced, {s} by one of a, b, c chosen
// by the tile (the same tile always gets the same server).
std::string TileUrl(std::string_view urlTemplate, int z, int x, int y);

// A local source. Opened once (Open may take a while: run it off the
// window's thread), it then answers at once and is safe to call from any
// thread.
class TileSource {
public:
    virtual ~TileSource() = default;
    // Reads what the source must know before its first tile (its zoom range,
    // its credit line); Problem() then says whether it can serve.
    virtual void Open() = 0;
    // From any thread: the open or read under way ends at once, and every
    // later one gives the ground. For the end of the program.
    virtual void Stop() = 0;
    // The tile, or nullopt for the ground: no such tile, outside the zoom
    // range or the grid, too large, not a picture, or a broken source.
    virtual std::optional<Tile> Read(int z, int x, int y) = 0;
    virtual TileRange Range() const = 0;
    // "" or the one line about a broken source. Set when the source is
    // opened; a damaged part found only by a later Read sets it then (the
    // caller reports it once).
    virtual std::string Problem() const = 0;
};

// Not yet opened: Open is the caller's.
std::unique_ptr<TileSource> MbtilesFile(const std::string& path);
std::unique_ptr<TileSource> TileFolder(const std::string& path);
// Made and opened. Never null: a file that cannot be used gives a source
// whose Problem() says why and whose every Read is nullopt.
std::unique_ptr<TileSource> OpenMbtiles(const std::string& path);
std::unique_ptr<TileSource> OpenTileFolder(const std::string& path);

} // namespace vireo::tiles
