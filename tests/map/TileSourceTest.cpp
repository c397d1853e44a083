// The map's tile sources: what the user names, MBTiles files (ours, a real
// producer's, damaged and hostile ones) and tile folders. A map file or tile
// folder comes from the user and may be damaged or made to harm: the worst it
// may do is show the ground, with one line saying why.

#include "map/tiles/TileSource.h"
#include "TileTestFiles.h"
#include "support/TestPreconditions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace vireo::tiles {
namespace {

using test::Jpeg;
using test::MakeMbtiles;
using test::Png;
using test::TempFolder;
using test::Webp;
using test::WriteFile;
using Kind = TileSourceSpec::Kind;

#ifndef VIREO_TILES_FIXTURES
#error "VIREO_TILES_FIXTURES names the folder of the committed map files"
#endif

// --- What the user names ---------------------------------------------------

struct TemplateCase {
    // The text given to ParseTileSource; in FilesAndFolders it is a name joined to the temporary
    // folder.
    const char* text;
    Kind kind;
    const char* problem; // a part of the line, "" for none
};

// Text naming a scheme is classed Url even when it is refused, so its problem speaks of the
// template. Empty text, or NONE with blanks around it, is no source and no problem.
TEST(ParseTileSource, TemplatesAndNone) {
    const TemplateCase cases[] = {
        {"", Kind::None, ""},
        {"  NONE \n", Kind::None, ""},
        {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", Kind::Url, ""},
        {"HTTP://{s}.tiles.example/{z}/{x}/{y}.png?key=1", Kind::Url, ""},
        {"http://127.0.0.1:8080/{z}/{y}/{x}", Kind::Url, ""},
        {"https://t.example/{z}/{x}.png", Kind::Url, "lacks {y}"},
        {"https://t.example/tiles.png", Kind::Url, "lacks {z}, {x}, {y}"},
        {"https://t.example/{z}/{x}/{y}/{r}.png", Kind::Url, "unknown placeholder {r}"},
        {"https://t.example/{z}/{x}/{y.png", Kind::Url, "without its '}'"},
        {"https:///{z}/{x}/{y}.png", Kind::Url, "names no server"},
        {"https://{z}.example/{x}/{y}.png", Kind::Url, "only have {s} in its server name"},
        {"https://t.example/{z}/{x}/{y} .png", Kind::Url, "blank or control"},
        {"ftp://t.example/{z}/{x}/{y}.png", Kind::Url, "http:// or https://"},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TileSourceSpec spec = ParseTileSource(c.text);
        EXPECT_EQ(spec.kind, c.kind);
        // An empty expected problem demands none at all; otherwise only that part has to appear,
        // so the wording around it may change.
        if (*c.problem == '\0')
            EXPECT_EQ(spec.problem, "");
        else
            EXPECT_NE(spec.problem.find(c.problem), std::string::npos) << spec.problem;
        // Every problem must fit on one line, whatever the input.
        EXPECT_EQ(spec.problem.find('\n'), std::string::npos);
    }
}

// The expected kinds show that a missing path is classed by its name: missing.mbtiles is Mbtiles
// and missing-folder is Folder.
TEST(ParseTileSource, FilesAndFolders) {
    TempFolder temp;
    MakeMbtiles(temp / "good.mbtiles", {{0, 0, 0, Png("world")}}, {});
    WriteFile(temp / "notes.mbtiles", "just some text, long enough to fill a header");
    // Six bytes that begin like the SQLite header but are shorter than it must still be refused,
    // so the check needs the whole header.
    WriteFile(temp / "short.mbtiles", "SQLite");
    std::filesystem::create_directories(temp / "tiles/3");
    // Opening a named pipe plainly for reading blocks until a writer comes, so this case would
    // hang if the parser opened the path that way to look inside.
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);

    const TemplateCase cases[] = {
        {"good.mbtiles", Kind::Mbtiles, ""},
        {"tiles", Kind::Folder, ""},
        {"tiles/", Kind::Folder, ""},
        {"notes.mbtiles", Kind::Mbtiles, "not an SQLite database"},
        {"short.mbtiles", Kind::Mbtiles, "not an SQLite database"},
        {"missing.mbtiles", Kind::Mbtiles, "No such file"},
        {"missing-folder", Kind::Folder, "No such file"},
        {"pipe", Kind::Mbtiles, "neither an MBTiles file nor a tile folder"},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TileSourceSpec spec = ParseTileSource(temp / c.text);
        EXPECT_EQ(spec.kind, c.kind);
        // value keeps the path exactly as it was given, trailing slash included.
        EXPECT_EQ(spec.value, temp / c.text);
        if (*c.problem == '\0')
            EXPECT_EQ(spec.problem, "");
        else
            EXPECT_NE(spec.problem.find(c.problem), std::string::npos) << spec.problem;
    }
}

TEST(ParseTileSource, TildeMeansHome) {
    TempFolder temp;
    MakeMbtiles(temp / "maps.mbtiles", {{0, 0, 0, Png("world")}}, {});
    const char* old = std::getenv("HOME");
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("HOME", temp.Path().c_str(), 1);
    const TileSourceSpec spec = ParseTileSource("~/maps.mbtiles");
    // HOME is put back before any check, so later tests see it as it was, or unset if it was
    // unset.
    if (old)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(spec.kind, Kind::Mbtiles);
    // The leading ~ becomes the HOME set above.
    EXPECT_EQ(spec.value, temp / "maps.mbtiles");
    EXPECT_EQ(spec.problem, "");
}

// --- Small helpers ------------------------------------------------------------

TEST(SniffImageType, ByTheBytesAlone) {
    // Only a whole signature counts, and only the three picture types get a name; everything else,
    // vector tiles and error pages included, gives an empty type.
    const std::pair<std::string, std::string> cases[] = {
        {Png(""), "image/png"},
        {Jpeg(""), "image/jpeg"},
        {Webp(""), "image/webp"},
        {std::string("\x89PNG\r\n\x1a", 7), ""},         // cut short
        {std::string("\x1f\x8b\x08\x00", 4), ""},        // gzip: a vector tile
        {std::string("RIFF\x20\0\0\0WAVEfmt ", 16), ""}, // RIFF, but sound
        {"<html>not found</html>", ""},
        {"", ""},
    };
    for (const auto& [bytes, type] : cases)
        EXPECT_EQ(SniffImageType(bytes), type) << bytes;
}

// Zoom z has 2^z columns and rows, numbered 0 to 2^z - 1: at zoom 3 that is 0 to 7, so 8 is out.
// Zoom 30 is the highest zoom accepted and 31 is refused.
TEST(IsTileAddress, TheGridOfEachZoom) {
    struct {
        int z, x, y;
        bool ok;
    } const cases[] = {
        {0, 0, 0, true},   {0, 1, 0, false},
        {1, 1, 1, true},   {1, 2, 0, false},
        {3, 7, 7, true},   {3, 0, 8, false},
        {2, -1, 0, false}, {2, 0, -1, false},
        {-1, 0, 0, false}, {30, (1 << 30) - 1, 0, true},
        {31, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTileAddress(c.z, c.x, c.y), c.ok) << c.z << "/" << c.x << "/" << c.y;
}

// Removed characters leave no blank; the blanks then merge into one and the ends are trimmed. For
// example, "C1 " plus " control" becomes "C1 control". CR, LF and tab count as blanks.
TEST(PlainAttribution, TextFitToShow) {
    const std::pair<std::string, std::string> cases[] = {
        {"© OpenStreetMap contributors", "© OpenStreetMap contributors"},
        // Markup stays text: the caller shows it as such.
        {"<a href=\"javascript:x()\">Maps</a>", "<a href=\"javascript:x()\">Maps</a>"},
        {"  Line one\r\nline\ttwo  ", "Line one line two"},
        {"bell\x07 and\x7f delete", "bell and delete"},
        {"C1 \xc2\x9b control", "C1 control"},
        {"right\xe2\x80\xaeto left", "rightto left"}, // U+202E turns text around
        {"broken \xff\xfe utf-8 \xe2\x82", "broken utf-8"},
        {"\xed\xa0\x80surrogate", "surrogate"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PlainAttribution(in), out) << in;

    std::string longText;
    // 800 bytes in all, more than the cap, so PlainAttribution must cut the text.
    for (int i = 0; i < 400; ++i)
        longText += "é"; // two bytes each
    const std::string capped = PlainAttribution(longText);
    EXPECT_EQ(capped.size(), kMaxAttributionBytes);
    // The result is exactly the cap and still ends in a whole é, so the cut never splits a
    // character.
    EXPECT_EQ(capped.substr(capped.size() - 2), "é");
}

TEST(TileUrl, PlaceholdersFilled) {
    // Each placeholder becomes its decimal number, and the rest of the template stays as it is.
    EXPECT_EQ(TileUrl("https://tile.openstreetmap.org/{z}/{x}/{y}.png", 17, 70406, 42987),
              "https://tile.openstreetmap.org/17/70406/42987.png");
    // {s}: a, b or c by (x + y) mod 3, the same for the same tile.
    EXPECT_EQ(TileUrl("http://{s}.t.example/{z}/{x}/{y}", 2, 1, 0), "http://b.t.example/2/1/0");
    EXPECT_EQ(TileUrl("http://{s}.t.example/{z}/{x}/{y}", 2, 1, 1), "http://c.t.example/2/1/1");
    // (3 + 3) mod 3 = 0 wraps back to a, where (1 + 0) gave b and (1 + 1) gave c.
    EXPECT_EQ(TileUrl("http://{s}.t.example/{z}/{x}/{y}", 2, 3, 3), "http://a.t.example/2/3/3");
}

// --- MBTiles -----------------------------------------------------------------

// Zoom 2 has four rows; TMS counts them from the south, the map from the north.
TEST(Mbtiles, RowsCountFromTheSouth) {
    // The same tiles are stored two ways: as a plain tiles table, and as the tiles view joining
    // map and images. Both must read alike.
    for (const bool asView : {false, true}) {
        SCOPED_TRACE(asView ? "tiles as a view over map and images" : "tiles as a table");
        TempFolder temp;
        const std::string path = temp / "rows.mbtiles";
        // Stored rows are TMS rows. At zoom 2 the map row is 3 minus the stored one, so stored row
        // 2 is map row 1 and stored row 0 is map row 3.
        MakeMbtiles(path,
                    {{2, 1, 2, Png("map row 1")},
                     {2, 1, 1, Png("map row 2")},
                     {2, 1, 3, Jpeg("map row 0")},
                     {2, 3, 0, Webp("map row 3")}},
                    {{"minzoom", "1"},
                     {"maxzoom", "3"},
                     {"format", "png"},
                     {"attribution", "<b>Test</b> maps\n© us"},
                     {"bounds", "-10.5,40,20,60.25"}},
                    asView);
        auto source = OpenMbtiles(path);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->Problem(), "");
        const struct {
            int x, y;
            std::string bytes, type;
        } expected[] = {{1, 1, Png("map row 1"), "image/png"},
                        {1, 2, Png("map row 2"), "image/png"},
                        {1, 0, Jpeg("map row 0"), "image/jpeg"},
                        {3, 3, Webp("map row 3"), "image/webp"}};
        for (const auto& e : expected) {
            const auto tile = source->Read(2, e.x, e.y);
            ASSERT_TRUE(tile.has_value()) << e.x << "/" << e.y;
            EXPECT_EQ(tile->bytes, e.bytes);
            // The type comes from each tile's bytes, not from the format metadata: a JPEG or WebP
            // tile in a png file keeps its own type.
            EXPECT_EQ(tile->mimeType, e.type);
        }
        EXPECT_FALSE(source->Read(2, 1, 3).has_value()); // nothing stored in row 0
        const TileRange range = source->Range();
        EXPECT_EQ(range.minZoom, 1);
        EXPECT_EQ(range.maxZoom, 3);
        // The newline in the attribution becomes a space, and the markup stays.
        EXPECT_EQ(range.attribution, "<b>Test</b> maps © us");
        // bounds is read as west, south, east, north, in that order.
        ASSERT_TRUE(range.bounds.has_value());
        EXPECT_DOUBLE_EQ(range.bounds->west, -10.5);
        EXPECT_DOUBLE_EQ(range.bounds->south, 40);
        EXPECT_DOUBLE_EQ(range.bounds->east, 20);
        EXPECT_DOUBLE_EQ(range.bounds->north, 60.25);
    }
}

// Every tile here is stored; only the first two may come back.
TEST(Mbtiles, TilesThatAreTheGround) {
    TempFolder temp;
    const std::string path = temp / "bad-tiles.mbtiles";
    // Png adds 8 bytes, so largest is exactly kMaxTileBytes and tooLarge is one byte more.
    const std::string largest = Png(std::string(kMaxTileBytes - 8, 'a'));
    const std::string tooLarge = Png(std::string(kMaxTileBytes - 7, 'b'));
    const std::string huge = Png(std::string(8 * kMaxTileBytes, 'c'));
    // Turns a map row into the stored TMS row. At zoom 3, map row 0 is stored row 7, and a stored
    // row of -1 would be map row 8, outside the grid.
    const auto row = [](int z, int y) { return (1LL << z) - 1 - y; };
    // Zooms 5 and 1 lie outside the metadata's 2 to 4, so they are refused though they are stored.
    MakeMbtiles(path,
                {{3, 0, row(3, 0), largest},
                 {3, 1, row(3, 0), Png("fine")},
                 {3, 2, row(3, 0), tooLarge},
                 {3, 3, row(3, 0), huge},
                 {3, 4, row(3, 0), "<html>404</html>"},
                 {3, 5, row(3, 0), ""},
                 {3, 8, row(3, 0), Png("column past the grid")},
                 {3, 0, -1, Png("row past the grid")},
                 {5, 0, row(5, 0), Png("above maxzoom")},
                 {1, 0, row(1, 0), Png("below minzoom")}},
                {{"minzoom", "2"}, {"maxzoom", "4"}, {"format", "png"}});
    auto source = OpenMbtiles(path);
    ASSERT_EQ(source->Problem(), "");
    const auto first = source->Read(3, 0, 0);
    ASSERT_TRUE(first.has_value());
    // A tile of exactly the limit is still served.
    EXPECT_EQ(first->bytes.size(), kMaxTileBytes);
    EXPECT_TRUE(source->Read(3, 1, 0).has_value());
    const struct {
        int z, x, y;
        const char* why;
    } ground[] = {{3, 2, 0, "one byte over the limit"}, {3, 3, 0, "many times the limit"},
                  {3, 4, 0, "not a picture"},           {3, 5, 0, "empty"},
                  {3, 8, 0, "column past the grid"},    {3, 0, 8, "row past the grid"},
                  {3, 0, -1, "negative row"},           {5, 0, 0, "above maxzoom"},
                  {1, 0, 0, "below minzoom"},           {-1, 0, 0, "negative zoom"}};
    for (const auto& g : ground)
        EXPECT_FALSE(source->Read(g.z, g.x, g.y).has_value()) << g.why;
    // A bad tile is not a broken file.
    EXPECT_EQ(source->Problem(), "");
    // The good tile reads again after all the refusals, so a refused tile leaves the source
    // working.
    EXPECT_TRUE(source->Read(3, 1, 0).has_value());
}

TEST(Mbtiles, ZoomRangeFromTheTilesWhenMetadataLacksIt) {
    TempFolder temp;
    const std::string path = temp / "no-zooms.mbtiles";
    // minzoom cannot be read as a number and maxzoom is absent, so both come from the stored
    // zooms, 4 and 6.
    MakeMbtiles(path, {{4, 0, 0, Png("a")}, {6, 0, 0, Png("b")}},
                {{"minzoom", "six"}, {"name", "no zooms"}});
    auto source = OpenMbtiles(path);
    EXPECT_EQ(source->Problem(), "");
    EXPECT_EQ(source->Range().minZoom, 4);
    EXPECT_EQ(source->Range().maxZoom, 6);
    EXPECT_FALSE(source->Range().bounds.has_value());
    // Stored row 0 at zoom 6 is map row 63, that is 2^6 - 1 - 0.
    EXPECT_TRUE(source->Read(6, 0, 63).has_value());
}

// A file made by GDAL, not by us: one tile at zoom 1 in the north-east
// (map row 0, TMS row 1) and its overview at zoom 0.
TEST(Mbtiles, FileFromARealProducer) {
    // VIREO_TILES_FIXTURES must be defined when this file is compiled; the #error above stops the
    // build without it.
    auto source = OpenMbtiles(std::string(VIREO_TILES_FIXTURES) + "/northeast-quarter.mbtiles");
    ASSERT_EQ(source->Problem(), "");
    const TileRange range = source->Range();
    EXPECT_EQ(range.minZoom, 0);
    EXPECT_EQ(range.maxZoom, 1);
    ASSERT_TRUE(range.bounds.has_value());
    EXPECT_NEAR(range.bounds->west, 0, 1e-9);
    EXPECT_NEAR(range.bounds->south, 0, 1e-9);
    EXPECT_NEAR(range.bounds->east, 180, 1e-9);
    EXPECT_NEAR(range.bounds->north, 85.0511287798, 1e-9);
    const auto northEast = source->Read(1, 1, 0);
    ASSERT_TRUE(northEast.has_value());
    EXPECT_EQ(northEast->mimeType, "image/png");
    EXPECT_GT(northEast->bytes.size(), 100u);
    EXPECT_FALSE(source->Read(1, 1, 1).has_value()); // the south-east: not covered
    EXPECT_FALSE(source->Read(1, 0, 0).has_value());
    const auto world = source->Read(0, 0, 0);
    ASSERT_TRUE(world.has_value());
    // The zoom 0 tile is a tile of its own, not the zoom 1 tile served again.
    EXPECT_NE(world->bytes, northEast->bytes);
}

// Damaged and wrong files: one line each, and every tile the ground.
TEST(Mbtiles, BrokenFiles) {
    TempFolder temp;
    // A file large enough to span many pages, its tiles at zoom 8.
    std::vector<test::StoredTile> many;
    // 200 tiles of over 600 bytes each make a file above 64 KiB, so cutting or garbling it hits
    // stored tiles and not just the header.
    for (int x = 0; x < 200; ++x)
        many.push_back({8, x, 255, Png("tile " + std::to_string(x) + std::string(600, 'p'))});
    MakeMbtiles(temp / "whole.mbtiles", many, {{"minzoom", "8"}, {"maxzoom", "8"}});
    const std::string whole = test::ReadWholeFile(temp / "whole.mbtiles");
    ASSERT_GT(whole.size(), 64u * 1024);
    // The intact file serves column 10 at map row 0 (stored row 255), so any refusal below comes
    // from the damage.
    ASSERT_TRUE(OpenMbtiles(temp / "whole.mbtiles")->Read(8, 10, 0).has_value());

    WriteFile(temp / "truncated.mbtiles", whole.substr(0, whole.size() / 2));
    std::string scrambled = whole; // the header kept, every page after the first garbled
    // Every byte from offset 4096 on gets a fixed pattern, so the damage is the same on every run.
    for (std::size_t i = 4096; i < scrambled.size(); ++i)
        scrambled[i] = static_cast<char>((i * 7919) >> 3);
    WriteFile(temp / "scrambled.mbtiles", scrambled);
    std::string noHeader = whole;
    // The first 16 bytes, where SQLite keeps its magic string, no longer match, though the rest of
    // the file is whole.
    noHeader.replace(0, 16, "Not SQLite at all");
    WriteFile(temp / "no-header.mbtiles", noHeader);
    WriteFile(temp / "text.mbtiles", std::string(5000, 'x'));
    // SQLite opens an empty file as an empty database, so this one is reported as lacking a tiles
    // table, not as something other than SQLite.
    WriteFile(temp / "empty.mbtiles", "");
    {
        sqlite3* db = nullptr;
        sqlite3_open((temp / "no-tiles.mbtiles").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE metadata (name TEXT, value TEXT)", nullptr, nullptr,
                     nullptr);
        // The tiles table exists, but its columns are not the MBTiles ones.
        sqlite3_exec(db, "CREATE TABLE tiles (z INTEGER, x INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    sqlite3_open((temp / "only-metadata.mbtiles").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE metadata (name TEXT, value TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Vector tiles: gzip-packed protocol buffers, named in the metadata or not.
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
    MakeMbtiles(temp / "vector.mbtiles", {{8, 10, 255, gzip}},
                {{"format", "pbf"}, {"minzoom", "8"}, {"maxzoom", "8"}});
    MakeMbtiles(temp / "vector-unnamed.mbtiles", {{8, 10, 255, gzip}}, {});
    // The tables exist but hold no tile.
    MakeMbtiles(temp / "no-tiles-at-all.mbtiles", {}, {{"minzoom", "8"}, {"maxzoom", "8"}});
    // A hostile file whose `tiles` never stops counting.
    sqlite3_open((temp / "endless.mbtiles").c_str(), &db);
    // The recursion never ends and n < 0 never holds, so reading this view would run forever
    // without yielding a row. It must be refused by its shape before any read.
    sqlite3_exec(db,
                 "CREATE VIEW tiles AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                 "FROM c) SELECT 8 AS zoom_level, 10 AS tile_column, 255 AS tile_row, n AS "
                 "tile_data FROM c WHERE n < 0",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    const std::pair<const char*, const char*> cases[] = {
        {"truncated.mbtiles", "cut short"},
        {"scrambled.mbtiles", "damaged"},
        {"no-header.mbtiles", "not an SQLite database"},
        {"text.mbtiles", "not an SQLite database"},
        {"empty.mbtiles", "no tiles table"},
        {"no-tiles.mbtiles", "without the MBTiles columns"},
        {"only-metadata.mbtiles", "no tiles table"},
        {"vector.mbtiles", "vector tiles (pbf)"},
        {"vector-unnamed.mbtiles", "vector tiles (pbf)"},
        {"no-tiles-at-all.mbtiles", "holds no tiles"},
        {"endless.mbtiles", "not the usual join of map and images"},
        {"missing.mbtiles", "No such file"},
        {"", "cannot be opened"},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name);
        // An empty name gives an empty path.
        const std::string path = *name ? temp / name : "";
        auto source = OpenMbtiles(path);
        ASSERT_NE(source, nullptr);
        const std::string line = source->Problem();
        EXPECT_NE(line.find(problem), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // For the empty path this check holds trivially, since every string contains the empty
        // string.
        EXPECT_NE(line.find(path), std::string::npos) << "the line names the file";
        // Columns 0, 10 and 199 at map row 0 are where whole.mbtiles kept tiles; no damaged file
        // may return any of them.
        for (int x : {0, 10, 199})
            EXPECT_FALSE(source->Read(8, x, 0).has_value()) << x;
    }
}

// Files whose schema would run SQL of their own on reading: a view over a
// recursive query whose every row compares two large blobs byte by byte (one
// step of the engine that runs for many seconds), as the metadata, as the
// tiles, as the map behind the usual tiles view, and as columns computed on
// reading. None of it runs: a plain table of tiles beside a hostile metadata
// view serves, the others are refused, each in well under a second.
TEST(Mbtiles, FilesThatWouldRunTheirOwnSqlAreReadOnlyAsPlainTables) {
    TempFolder temp;
    const std::string slow =
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT "
        "instr(zeroblob(2000000), zeroblob(1000000) || x'01') AS v FROM c";
    // An ASSERT inside the lambda returns only from the lambda, so a failed statement stops
    // building that one file and the test goes on.
    const auto make = [&](const std::string& name, const std::vector<std::string>& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((temp / name).c_str(), &db), SQLITE_OK);
        for (const std::string& sql : statements) {
            char* error = nullptr;
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << sql << ": " << (error ? error : "");
        }
        sqlite3_close(db);
    };
    // The PNG signature as an SQL blob literal, so these tiles sniff as pictures.
    const std::string png = "x'89504e470d0a1a0a'";
    const std::string tilesTable = "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                                   "tile_row INTEGER, tile_data BLOB)";
    // Real tiles at zooms 3 and 5 sit beside a metadata view; reading 3/1/1 hits stored row 6,
    // that is 7 - 1.
    make("metadata-view.mbtiles",
         {"CREATE VIEW metadata AS SELECT 'minzoom' AS name, v AS value FROM (" + slow + ")",
          tilesTable, "INSERT INTO tiles VALUES (3, 1, 6, " + png + ")",
          "INSERT INTO tiles VALUES (5, 1, 30, " + png + ")"});
    make("tiles-view.mbtiles",
         {"CREATE VIEW tiles AS SELECT 3 AS zoom_level, 1 AS tile_column, 6 AS tile_row, v AS "
          "tile_data FROM (" +
          slow + ")"});
    make("map-view.mbtiles",
         {"CREATE TABLE images (tile_data BLOB, tile_id TEXT)",
          "CREATE VIEW map AS SELECT 3 AS zoom_level, 1 AS tile_column, 6 AS tile_row, v AS "
          "tile_id FROM (" +
              slow + ")",
          "CREATE VIEW tiles AS SELECT map.zoom_level AS zoom_level, map.tile_column AS "
          "tile_column, map.tile_row AS tile_row, images.tile_data AS tile_data FROM map JOIN "
          "images ON images.tile_id = map.tile_id"});
    // tile_data is a VIRTUAL generated column, computed each time a row is read.
    make("computed.mbtiles",
         {"CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
          "tile_data BLOB AS (instr(zeroblob(2000000), zeroblob(1000000) || x'01')) VIRTUAL)"});
    const std::pair<const char*, const char*> cases[] = {
        {"metadata-view.mbtiles", ""},
        {"tiles-view.mbtiles", "not the usual join of map and images"},
        {"map-view.mbtiles", "not the usual join of map and images"},
        {"computed.mbtiles", "columns computed when read"},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name);
        // The clock covers both the open and one read.
        const auto start = std::chrono::steady_clock::now();
        auto source = OpenMbtiles(temp / name);
        const std::optional<Tile> tile = source->Read(3, 1, 1);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(1000));
        if (*problem == '\0') {
            EXPECT_EQ(source->Problem(), "");
            EXPECT_TRUE(tile.has_value());
            // The metadata view is no metadata: the zoom range from the tiles.
            EXPECT_EQ(source->Range().minZoom, 3);
            EXPECT_EQ(source->Range().maxZoom, 5);
        } else {
            EXPECT_NE(source->Problem().find(problem), std::string::npos) << source->Problem();
            EXPECT_FALSE(tile.has_value());
        }
    }
}

// At the program's end a source is stopped from the window's thread while
// its reader may be inside a query: the open or read returns at once, and so
// does every later one.
TEST(Mbtiles, StopEndsTheOpenAndEveryRead) {
    TempFolder temp;
    MakeMbtiles(temp / "fine.mbtiles", {{4, 0, 0, Png("a")}}, {{"minzoom", "4"}, {"maxzoom", "4"}});
    auto source = OpenMbtiles(temp / "fine.mbtiles");
    ASSERT_TRUE(source->Read(4, 0, 15).has_value());
    // After Stop every read returns nothing, though the tile is stored.
    source->Stop();
    EXPECT_FALSE(source->Read(4, 0, 15).has_value());
    EXPECT_EQ(source->Problem(), "") << "the end is no fault of the file";
    // MbtilesFile makes a source without opening it, so Stop can come before Open; that Open then
    // ends at once with a problem.
    auto unopened = MbtilesFile(temp / "fine.mbtiles");
    unopened->Stop();
    unopened->Open();
    EXPECT_NE(unopened->Problem(), "");
    EXPECT_FALSE(unopened->Read(4, 0, 15).has_value());
}

TEST(Mbtiles, ManyThreadsReadAtOnce) {
    TempFolder temp;
    std::vector<test::StoredTile> tiles;
    // Stored row 15 - x at zoom 4 is map row x, so each tile is read back at x, x.
    for (int x = 0; x < 16; ++x)
        tiles.push_back({4, x, 15 - x, Png("x" + std::to_string(x))});
    MakeMbtiles(temp / "shared.mbtiles", tiles, {{"minzoom", "4"}, {"maxzoom", "4"}});
    auto source = OpenMbtiles(temp / "shared.mbtiles");
    ASSERT_EQ(source->Problem(), "");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // The four threads start at different columns, so they ask for different tiles at
                // the same moment.
                const int x = (i + t) % 16;
                const auto tile = source->Read(4, x, x);
                // Mismatches are counted in an atomic and checked once, after every thread has
                // joined.
                if (!tile || tile->bytes != Png("x" + std::to_string(x)))
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- Tile folders ------------------------------------------------------------

TEST(TileFolder, TilesAndTheGround) {
    TempFolder temp;
    const std::string root = temp / "tiles";
    // Tiles lie at root/z/x/y with an extension; .png, .jpg, .jpeg and .webp are all read below.
    WriteFile(root + "/3/4/2.png", Png("three four two"));
    WriteFile(root + "/3/4/5.jpg", Jpeg("jpeg"));
    WriteFile(root + "/3/4/6.jpeg", Jpeg("jpeg with four letters"));
    WriteFile(root + "/5/0/0.webp", Webp("webp"));
    WriteFile(root + "/3/4/7.png", "<html>not found</html>");
    // Png adds 8 bytes, so this tile is 8 bytes over the limit.
    WriteFile(root + "/3/4/1.png", Png(std::string(kMaxTileBytes, 'o')));
    WriteFile(temp / "elsewhere.png", Png("through a link"));
    // The link sits inside the tile folder but its picture is outside, and it must not be served.
    std::filesystem::create_symlink(temp / "elsewhere.png", root + "/3/4/3.png");
    // Folders below the tile folder that are links to folders outside it:
    // a column (3/5) and a zoom (6), each holding a good tile.
    WriteFile(temp / "outside/0.png", Png("column from outside"));
    std::filesystem::create_symlink(temp / "outside", root + "/3/5");
    WriteFile(temp / "zoom-outside/0/0.png", Png("zoom from outside"));
    std::filesystem::create_symlink(temp / "zoom-outside", root + "/6");
    WriteFile(root + "/8/0/0.png", Png("eight"));
    // A named pipe where a tile belongs: opening it plainly for reading would wait for a writer
    // that never comes.
    ASSERT_EQ(::mkfifo((root + "/3/4/4.png").c_str(), 0600), 0);
    // A folder named like a tile.
    std::filesystem::create_directories(root + "/3/4/0.png");
    WriteFile(root + "/3/8/0.png", Png("column past the grid"));
    // Not zoom folders: a file, a name with a leading zero, words.
    WriteFile(root + "/9", "not a folder");
    WriteFile(root + "/07/0/0.png", Png("seven?"));
    std::filesystem::create_directories(root + "/notes");

    auto source = OpenTileFolder(root);
    ASSERT_EQ(source->Problem(), "");
    // The range comes from the zoom folder names: 3 is the lowest and 8 the highest, since 9 is a
    // file and does not count.
    EXPECT_EQ(source->Range().minZoom, 3);
    EXPECT_EQ(source->Range().maxZoom, 8);

    const struct {
        int z, x, y;
        std::string bytes; // "" for the ground
        const char* type;
    } cases[] = {
        {3, 4, 2, Png("three four two"), "image/png"},
        {3, 4, 5, Jpeg("jpeg"), "image/jpeg"},
        {3, 4, 6, Jpeg("jpeg with four letters"), "image/jpeg"},
        {5, 0, 0, Webp("webp"), "image/webp"},
        {8, 0, 0, Png("eight"), "image/png"},
        {3, 4, 7, "", "not a picture"},
        {3, 4, 1, "", "over the size limit"},
        {3, 4, 3, "", "a symbolic link"},
        {3, 5, 0, "", "in a column folder that is a link to outside"},
        {6, 0, 0, "", "in a zoom folder that is a link to outside"},
        {3, 4, 4, "", "a named pipe (never waits for a writer)"},
        {3, 4, 0, "", "a folder"},
        {3, 4, 9, "", "missing"},
        {3, 8, 0, "", "column past the grid"},
        {7, 0, 0, "", "zoom folder 07 is not zoom 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.z) + "/" + std::to_string(c.x) + "/" + std::to_string(c.y) +
                     ": " + c.type);
        const auto tile = source->Read(c.z, c.x, c.y);
        // An empty expected string means the ground, so Read must return nothing.
        if (c.bytes.empty()) {
            EXPECT_FALSE(tile.has_value());
        } else {
            ASSERT_TRUE(tile.has_value());
            EXPECT_EQ(tile->bytes, c.bytes);
            EXPECT_EQ(tile->mimeType, c.type);
        }
    }
}

// Each folder yields a one-line problem and serves nothing; the missing path and the plain file
// carry the system's own error text.
TEST(TileFolder, FoldersThatCannotServe) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "empty");
    // words holds only a folder whose name is not a number, so it has no zoom folders.
    std::filesystem::create_directories(temp / "words/tiles");
    WriteFile(temp / "a-file", "x");
    const std::pair<const char*, const char*> cases[] = {
        {"missing", "No such file"},
        {"empty", "no zoom folders"},
        {"words", "no zoom folders"},
        {"a-file", "Not a directory"},
    };
    for (const auto& [name, problem] : cases) {
        auto source = OpenTileFolder(temp / name);
        EXPECT_NE(source->Problem().find(problem), std::string::npos) << source->Problem();
        EXPECT_FALSE(source->Read(0, 0, 0).has_value());
    }
}

} // namespace
} // namespace vireo::tiles
