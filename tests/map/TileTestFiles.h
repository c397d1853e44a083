/*
 * Builds the on-disk inputs the tile tests read. TempFolder makes a fresh directory under the
 * system temp folder and deletes it, with everything inside, when it goes out of scope; its /
 * operator joins a file name onto that directory. Png, Jpeg and Webp put a fixed format prefix
 * before a caller's tag, so a test can tell which tile came back by the bytes after the prefix.
 * WriteFile and ReadWholeFile move such bytes to and from disk. MakeMbtiles turns a list of
 * StoredTile rows and metadata pairs into an SQLite file, either as a plain tiles table or as a
 * map and images pair behind a tiles view.
 */
#pragma once
// Files for the tile tests: a private folder removed afterwards, tiles whose
// bytes show which one came back, and MBTiles files written row by row.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vireo::test {

// Copying is deleted because a copy would remove the same folder a second time when both objects
// are destroyed.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vireo-tiles-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, which is why it gets the
        // string's writable data. If it fails, path_ stays empty and the destructor removes
        // nothing.
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overload of remove_all reports a failure through the code instead of
        // throwing a filesystem_error out of the destructor.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Pictures only by their first bytes (all the tile code looks at), followed
// by a tag that tells them apart.
inline std::string Png(const std::string& tag) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + tag;
}
inline std::string Jpeg(const std::string& tag) {
    return std::string("\xff\xd8\xff\xe0", 4) + tag;
}
inline std::string Webp(const std::string& tag) {
    // The explicit byte count keeps the whole prefix, including its zero bytes, which a plain
    // C-string conversion would cut at the first zero.
    return std::string("RIFF\x20\0\0\0WEBPVP8 ", 16) + tag;
}

// Missing parent folders are created first. The file is then replaced with exactly these bytes,
// opened in binary mode so no newline translation happens.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One tile row as MakeMbtiles writes it, with data as the blob stored for that address. Rows count
// from the south, so at zoom 1 the northern row is stored as 1 and the southern row as 0.
struct StoredTile {
    int zoom;
    int column;
    long long row; // as stored: TMS, counted from the south
    std::string data;
};

// An MBTiles file of the 1.3 layout, written with SQLite itself. `asView`
// stores the tiles the way several producers do: a `map` table naming
// pictures in an `images` table, and `tiles` a view joining them.
inline void MakeMbtiles(const std::string& path, const std::vector<StoredTile>& tiles,
                        const std::vector<std::pair<std::string, std::string>>& metadata,
                        bool asView = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Runs one statement and, if it fails, fails the test with the statement and SQLite's message.
    // sqlite3_free on a null message does nothing.
    const auto exec = [&](const char* sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    };
    exec("CREATE TABLE metadata (name TEXT, value TEXT)");
    if (asView) {
        exec("CREATE TABLE map (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
             "tile_id TEXT)");
        // The unique index makes a second tile with the same zoom, column and row fail its insert,
        // which shows up as a failed EXPECT on that step.
        exec("CREATE UNIQUE INDEX map_index ON map (zoom_level, tile_column, tile_row)");
        exec("CREATE TABLE images (tile_data BLOB, tile_id TEXT)");
        exec("CREATE VIEW tiles AS SELECT map.zoom_level AS zoom_level, map.tile_column AS "
             "tile_column, map.tile_row AS tile_row, images.tile_data AS tile_data FROM map "
             "JOIN images ON images.tile_id = map.tile_id");
    } else {
        exec("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
             "tile_data BLOB)");
        exec("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)");
    }
    // All inserts go into one transaction that is committed at the end, instead of one transaction
    // per row.
    exec("BEGIN");
    for (const auto& [name, value] : metadata) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?1, ?2)", -1, &s, nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the bytes when they are bound, so the strings need
        // not outlive the statement.
        sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    int id = 0;
    for (const StoredTile& t : tiles) {
        // Each tile gets its own id: t0 for the first, t1 for the second, and so on. The view's
        // join pairs each map row with the images row that has the same id.
        const std::string tileId = "t" + std::to_string(id++);
        sqlite3_stmt* s = nullptr;
        if (asView) {
            sqlite3_prepare_v2(db, "INSERT INTO map VALUES (?1, ?2, ?3, ?4)", -1, &s, nullptr);
            sqlite3_bind_text(s, 4, tileId.c_str(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &s, nullptr);
            sqlite3_bind_blob(s, 4, t.data.data(), static_cast<int>(t.data.size()),
                              SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(s, 1, t.zoom);
        sqlite3_bind_int(s, 2, t.column);
        // The row is bound as a 64-bit value so the full long long is kept.
        sqlite3_bind_int64(s, 3, t.row);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        if (asView) {
            sqlite3_prepare_v2(db, "INSERT INTO images VALUES (?1, ?2)", -1, &s, nullptr);
            sqlite3_bind_blob(s, 1, t.data.data(), static_cast<int>(t.data.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, tileId.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
        }
    }
    exec("COMMIT");
    sqlite3_close(db);
}

} // namespace vireo::test
