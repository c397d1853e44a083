// An MBTiles file (the 1.3 layout): tiles(zoom_level, tile_column, tile_row,
// tile_data) with rows counted from the south (TMS), and metadata(name,
// value). `tiles` may be a table, or the view producers often make over a
// `map` table naming pictures in an `images` table; for that view the tables
// are read with a join of our own, the view's text is never run.
//
// The file is opened read-only and taken as unchanging, so nothing is ever
// written beside it (a card or a read-only folder is fine). It may be hostile:
// only plain tables are read (no other view, no virtual table, no column
// computed on reading, so none of the file's own SQL runs), every query has a
// wall-clock deadline, no value beyond a tile's size limit is ever loaded, and
// Stop ends whatever runs at once.

#include "map/tiles/QueryWatchdog.h"
#include "map/tiles/TileSource.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo::tiles {
namespace {

// How long one query may run: a tile lookup takes well under a millisecond,
// the queries made when the file is opened (a full scan for the zoom range of
// a file without it in its metadata) up to a second or two on a large file.
constexpr std::chrono::milliseconds kReadDeadline{2000};
constexpr std::chrono::milliseconds kOpenDeadline{8000};

// Where the tiles are read from: the `tiles` table, or the `map` and
// `images` tables the usual view joins.
struct TileTables {
    std::string from;   // the tables
    std::string zoomOf; // the table holding the zoom levels alone
    std::string zoom, column, row, data;
};

const TileTables kTilesTable{"tiles",       "tiles",    "zoom_level",
                             "tile_column", "tile_row", "tile_data"};
const TileTables kMapAndImages{"map JOIN images ON images.tile_id = map.tile_id",
                               "map",
                               "map.zoom_level",
                               "map.tile_column",
                               "map.tile_row",
                               "images.tile_data"};

std::string UriFor(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

std::optional<int> ZoomValue(std::string_view text) {
    int value = 0;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxZoom)
        return std::nullopt;
    return value;
}

std::optional<TileBounds> BoundsValue(const std::string& text) {
    double v[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? text.find(',', at) : text.size();
        if (comma == std::string::npos)
            return std::nullopt;
        std::string part = text.substr(at, comma - at);
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        // from_chars for double: no locale, no leading '+'.
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
            !std::isfinite(v[i]))
            return std::nullopt;
        at = comma + 1;
    }
    TileBounds b{v[0], v[1], v[2], v[3]};
    if (b.west < -180 || b.east > 180 || b.south < -90 || b.north > 90 || b.west >= b.east ||
        b.south >= b.north)
        return std::nullopt;
    return b;
}

class MbtilesSource final : public TileSource {
public:
    explicit MbtilesSource(std::string path) : path_(std::move(path)) {}
    ~MbtilesSource() override {
        Stop();
        sqlite3_finalize(read_);
        watchdog_.Attach(nullptr);
        sqlite3_close(db_);
    }
    MbtilesSource(const MbtilesSource&) = delete;
    MbtilesSource& operator=(const MbtilesSource&) = delete;

    void Open() override {
        std::lock_guard lock(mutex_);
        OpenFile();
    }

    void Stop() override { watchdog_.Stop(); }

    std::optional<Tile> Read(int z, int x, int y) override {
        if (!IsTileAddress(z, x, y) || z < range_.minZoom || z > range_.maxZoom)
            return std::nullopt;
        std::lock_guard lock(mutex_);
        if (read_ == nullptr)
            return std::nullopt;
        const auto query = watchdog_.Begin(kReadDeadline);
        if (!query)
            return std::nullopt;
        const long long row = (1LL << z) - 1 - y;
        sqlite3_bind_int(read_, 1, z);
        sqlite3_bind_int(read_, 2, x);
        sqlite3_bind_int64(read_, 3, row);
        std::optional<Tile> tile;
        const int rc = sqlite3_step(read_);
        if (rc == SQLITE_ROW) {
            const int size = sqlite3_column_bytes(read_, 0);
            const void* data = sqlite3_column_blob(read_, 0);
            if (data != nullptr && size > 0 && static_cast<std::size_t>(size) <= kMaxTileBytes) {
                std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
                std::string type = SniffImageType(bytes);
                if (!type.empty())
                    tile = Tile{std::move(bytes), std::move(type)};
            }
        } else if (rc != SQLITE_DONE) {
            NoteFailure(rc);
        }
        sqlite3_reset(read_);
        return tile;
    }

    TileRange Range() const override { return range_; }

    // Never waits for a query under way.
    std::string Problem() const override {
        std::lock_guard lock(problemMutex_);
        return problem_;
    }

private:
    std::string Name() const { return "the MBTiles file " + path_; }

    // The line for a failed query, kept only for failures that tell of a
    // damaged file, not of one oversized tile or of the program's end.
    void NoteFailure(int rc) {
        std::lock_guard lock(problemMutex_);
        if (!problem_.empty() || rc == SQLITE_TOOBIG)
            return;
        const int primary = rc & 0xff;
        if (primary == SQLITE_INTERRUPT && watchdog_.Stopped())
            return;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            problem_ = Name() + " is damaged";
        else if (primary == SQLITE_INTERRUPT)
            problem_ = Name() + " takes too long to answer";
        else
            problem_ = Name() + " cannot be read: " + PlainAttribution(sqlite3_errstr(rc));
    }

    void Fail(std::string line) {
        {
            std::lock_guard lock(problemMutex_);
            problem_ = std::move(line);
        }
        sqlite3_finalize(read_);
        read_ = nullptr;
    }

    // The one line for a failure while opening.
    std::string OpenFailure(int rc) const {
        const int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB)
            return Name() + " is not an SQLite database";
        if (primary == SQLITE_CORRUPT)
            return Name() + " is damaged";
        if (primary == SQLITE_INTERRUPT && watchdog_.Stopped())
            return Name() + " was not opened before the end";
        if (primary == SQLITE_INTERRUPT)
            return Name() + " takes too long to answer";
        if (primary == SQLITE_CANTOPEN && db_ != nullptr && sqlite3_system_errno(db_) != 0)
            return Name() + " cannot be opened: " + std::strerror(sqlite3_system_errno(db_));
        if (primary == SQLITE_CANTOPEN)
            return Name() + " cannot be opened";
        return Name() + " cannot be read: " + PlainAttribution(sqlite3_errstr(rc));
    }

    void OpenFile() {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0)
            return Fail(Name() + " cannot be opened: " + std::strerror(errno));
        if (!S_ISREG(st.st_mode))
            return Fail(Name() + " is not a file");
        const std::string uri = UriFor(path_);
        int rc =
            sqlite3_open_v2(uri.c_str(), &db_,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return Fail(OpenFailure(rc));
        watchdog_.Attach(db_);
        // A hostile file: no value larger than a tile is loaded, and the
        // file's own SQL (were any of it run) may call only harmless
        // functions.
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxTileBytes) + 1);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

        // A file cut short: its header tells the size the database had.
        if (const std::string problem = CheckHeader(st); !problem.empty())
            return Fail(problem);

        const TileTables* tables = nullptr;
        if (const std::string problem = FindTiles(tables); !problem.empty())
            return Fail(problem);
        const std::string read = "SELECT " + tables->data + " FROM " + tables->from + " WHERE " +
                                 tables->zoom + " = ?1 AND " + tables->column + " = ?2 AND " +
                                 tables->row + " = ?3";
        {
            const auto query = watchdog_.Begin(kOpenDeadline);
            rc = query ? sqlite3_prepare_v3(db_, read.c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                                            &read_, nullptr)
                       : SQLITE_INTERRUPT;
        }
        if (rc != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db_);
            if (message.rfind("no such column", 0) == 0)
                return Fail(Name() + (tables == &kTilesTable
                                          ? " has a tiles table without the MBTiles columns"
                                          : " has map and images tables without the MBTiles "
                                            "columns"));
            return Fail(OpenFailure(rc));
        }

        std::string format;
        std::optional<int> minZoom, maxZoom;
        if (const std::string problem = ReadMetadata(format, minZoom, maxZoom); !problem.empty())
            return Fail(problem);
        if (format == "pbf")
            return Fail(Name() + " holds vector tiles (pbf), which the map cannot draw");
        if (const std::string problem = CheckFirstTile(*tables); !problem.empty())
            return Fail(problem);

        if (!minZoom || !maxZoom || *minZoom > *maxZoom) {
            long long low = -1, high = -1;
            if ((rc = Scalar("SELECT min(zoom_level) FROM " + tables->zoomOf, low)) != SQLITE_OK ||
                (rc = Scalar("SELECT max(zoom_level) FROM " + tables->zoomOf, high)) != SQLITE_OK)
                return Fail(OpenFailure(rc));
            minZoom = static_cast<int>(std::clamp(low, 0LL, static_cast<long long>(kMaxZoom)));
            maxZoom = static_cast<int>(std::clamp(high, low, static_cast<long long>(kMaxZoom)));
        }
        range_.minZoom = *minZoom;
        range_.maxZoom = *maxZoom;
    }

    // What the schema calls `name`: "table" for a plain table, "computed"
    // for a table with a column computed whenever it is read (it would run
    // the file's own SQL), "view", or "" (none, or a virtual table).
    std::string KindOf(const char* name, int& rc) {
        sqlite3_stmt* statement = nullptr;
        std::string kind;
        const auto query = watchdog_.Begin(kOpenDeadline);
        if (!query) {
            rc = SQLITE_INTERRUPT;
            return kind;
        }
        // The engine's own word for what the name is: table, view, virtual
        // or shadow (a virtual table's store); the schema's text could say
        // anything.
        rc = sqlite3_prepare_v2(db_,
                                "SELECT type FROM pragma_table_list WHERE schema = 'main' AND "
                                "name = ?1 COLLATE NOCASE",
                                -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                const auto* type = sqlite3_column_text(statement, 0);
                kind = type == nullptr ? "" : reinterpret_cast<const char*>(type);
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK || kind != "table")
            return kind == "view" ? kind : "";
        // A generated column stored as VIRTUAL is computed whenever it is read.
        rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden = 2",
                                -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                if (sqlite3_column_int(statement, 0) != 0)
                    kind = "computed";
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return kind;
    }

    // The tables to read the tiles from, or the line saying why there are none.
    std::string FindTiles(const TileTables*& tables) {
        int rc = SQLITE_OK;
        const std::string tiles = KindOf("tiles", rc);
        if (rc != SQLITE_OK)
            return OpenFailure(rc);
        if (tiles == "table") {
            tables = &kTilesTable;
            return "";
        }
        if (tiles == "computed")
            return Name() + " has a tiles table with columns computed when read; only plain "
                            "tables are read";
        if (tiles != "view")
            return Name() + " has no tiles table (not an MBTiles file)";
        const std::string map = KindOf("map", rc);
        if (rc != SQLITE_OK)
            return OpenFailure(rc);
        const std::string images = KindOf("images", rc);
        if (rc != SQLITE_OK)
            return OpenFailure(rc);
        if (map != "table" || images != "table")
            return Name() + " has a tiles view that is not the usual join of map and images "
                            "tables; only plain tables are read";
        tables = &kMapAndImages;
        return "";
    }

    // The first 100 bytes: SQLite's magic, and the page size and count when
    // the header vouches for them (its change counter matches the number
    // that says for which change the count was written).
    std::string CheckHeader(const struct stat& st) const {
        unsigned char h[100] = {};
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : ::pread(fd, h, sizeof h, 0);
        if (fd >= 0)
            ::close(fd);
        if (got == 0)
            return ""; // SQLite takes an empty file for an empty database
        if (got != static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0)
            return Name() + " is not an SQLite database";
        const auto number = [&h](int at) {
            return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) |
                   (std::uint32_t{h[at + 2]} << 8) | std::uint32_t{h[at + 3]};
        };
        std::uint32_t pageSize = (std::uint32_t{h[16]} << 8) | h[17];
        if (pageSize == 1)
            pageSize = 65536;
        const std::uint32_t pages = number(28);
        if (pages != 0 && number(24) == number(92) &&
            static_cast<unsigned long long>(pageSize) * pages >
                static_cast<unsigned long long>(st.st_size))
            return Name() + " is cut short (truncated)";
        return "";
    }

    // One whole number from a query; NULL reads as -1.
    int Scalar(const std::string& sql, long long& value) {
        const auto query = watchdog_.Begin(kOpenDeadline);
        if (!query)
            return SQLITE_INTERRUPT;
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                value = sqlite3_column_type(statement, 0) == SQLITE_NULL
                            ? -1
                            : sqlite3_column_int64(statement, 0);
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return rc;
    }

    // The metadata's values; a file without a plain metadata table has none
    // (they all have defaults).
    std::string ReadMetadata(std::string& format, std::optional<int>& minZoom,
                             std::optional<int>& maxZoom) {
        int rc = SQLITE_OK;
        const std::string kind = KindOf("metadata", rc);
        if (rc != SQLITE_OK)
            return OpenFailure(rc);
        if (kind != "table")
            return "";
        const auto query = watchdog_.Begin(kOpenDeadline);
        if (!query)
            return OpenFailure(SQLITE_INTERRUPT);
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT name, value FROM metadata", -1, &statement, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            if (std::string(sqlite3_errmsg(db_)).rfind("no such", 0) == 0)
                return "";
            return OpenFailure(rc);
        }
        int rows = 0;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW && ++rows <= 1000) {
            const auto* n = sqlite3_column_text(statement, 0);
            const auto* v = sqlite3_column_text(statement, 1);
            if (n == nullptr || v == nullptr)
                continue;
            const std::string name(reinterpret_cast<const char*>(n));
            const std::string value(reinterpret_cast<const char*>(v));
            if (name == "minzoom")
                minZoom = ZoomValue(value);
            else if (name == "maxzoom")
                maxZoom = ZoomValue(value);
            else if (name == "attribution")
                range_.attribution = PlainAttribution(value);
            else if (name == "format")
                format = value;
            else if (name == "bounds")
                range_.bounds = BoundsValue(value);
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && (rc & 0xff) != SQLITE_TOOBIG)
            return OpenFailure(rc);
        return "";
    }

    // Files without a format line still tell vector tiles by their first
    // tile: gzip-packed or a bare protocol buffer, not a picture.
    std::string CheckFirstTile(const TileTables& tables) {
        const auto query = watchdog_.Begin(kOpenDeadline);
        if (!query)
            return OpenFailure(SQLITE_INTERRUPT);
        sqlite3_stmt* statement = nullptr;
        const std::string sql =
            "SELECT substr(" + tables.data + ", 1, 16) FROM " + tables.from + " LIMIT 1";
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        std::string head;
        if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const void* data = sqlite3_column_blob(statement, 0);
            const int size = sqlite3_column_bytes(statement, 0);
            if (data != nullptr)
                head.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
            sqlite3_finalize(statement);
            return Name() + " holds no tiles";
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_TOOBIG)
            return OpenFailure(rc);
        if (SniffImageType(head).empty() &&
            (head.rfind("\x1f\x8b", 0) == 0 || head.rfind("\x1a", 0) == 0))
            return Name() + " holds vector tiles (pbf), which the map cannot draw";
        return "";
    }

    const std::string path_;
    mutable std::mutex mutex_;        // one query at a time
    mutable std::mutex problemMutex_; // problem_
    sqlite3* db_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
    QueryWatchdog watchdog_;
    TileRange range_;
    std::string problem_;
};

} // namespace

std::unique_ptr<TileSource> MbtilesFile(const std::string& path) {
    return std::make_unique<MbtilesSource>(path);
}

std::unique_ptr<TileSource> OpenMbtiles(const std::string& path) {
    auto source = MbtilesFile(path);
    source->Open();
    return source;
}

} // namespace vireo::tiles
