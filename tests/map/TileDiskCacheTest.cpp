// The disk cache of online tiles. Its folder is the user's, but anything may
// end up in it (a damaged file after a crash, a stranger's file, a link): such
// files are ignored, never served and never a crash.

#include "map/tiles/TileDiskCache.h"
#include "TileTestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vireo::tiles {
namespace {

using test::Png;
using test::TempFolder;
using test::WriteFile;

CachedTile Cached(const std::string& bytes, long long freshUntil = 1'700'000'000,
                  std::string etag = "", std::string lastModified = "") {
    return CachedTile{Tile{bytes, "image/png"}, std::move(etag), std::move(lastModified),
                      freshUntil};
}

TEST(TileDiskCache, RoundTripInPrivateFolders) {
    TempFolder temp;
    const std::string folder = temp / "cache/vireo/tiles";
    TileDiskCache cache(folder, 1 << 20);
    EXPECT_FALSE(cache.Get(17, 70406, 42987).has_value());
    ASSERT_TRUE(cache.Put(
        17, 70406, 42987,
        Cached(Png("street"), 1'800'000'000, "\"abc-1\"", "Tue, 14 Nov 2023 22:13:20 GMT")));
    const auto got = cache.Get(17, 70406, 42987);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->tile.bytes, Png("street"));
    EXPECT_EQ(got->tile.mimeType, "image/png");
    EXPECT_EQ(got->etag, "\"abc-1\"");
    EXPECT_EQ(got->lastModified, "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(got->freshUntil, 1'800'000'000);
    EXPECT_FALSE(cache.Get(17, 70406, 42988).has_value());

    for (const std::string& made :
         {temp / "cache", temp / "cache/vireo", folder, folder + "/17", folder + "/17/70406"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // Only the tile itself: no temporary file left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/17/70406")) {
        EXPECT_EQ(entry.path().filename(), "42987.tile");
        ++files;
    }
    EXPECT_EQ(files, 1);

    // A 304 answer: the same tile, fresh for longer.
    cache.Refresh(17, 70406, 42987, 1'900'000'000);
    const auto refreshed = cache.Get(17, 70406, 42987);
    ASSERT_TRUE(refreshed.has_value());
    EXPECT_EQ(refreshed->freshUntil, 1'900'000'000);
    EXPECT_EQ(refreshed->etag, "\"abc-1\"");
    EXPECT_EQ(refreshed->tile.bytes, Png("street"));
}

TEST(TileDiskCache, KeepsOnlyPictures) {
    TempFolder temp;
    TileDiskCache cache(temp.Path(), 64 << 20);
    const std::pair<std::string, const char*> refused[] = {
        {"<html>Too many requests</html>", "not a picture"},
        {"", "empty"},
        {Png(std::string(kMaxTileBytes, 'x')), "over the size limit"},
    };
    for (const auto& [bytes, why] : refused) {
        EXPECT_FALSE(cache.Put(1, 0, 0, Cached(bytes))) << why;
        EXPECT_FALSE(cache.Get(1, 0, 0).has_value()) << why;
    }
    EXPECT_FALSE(cache.Put(1, 2, 0, Cached(Png("past the grid"))));
    EXPECT_FALSE(TileDiskCache("", 1 << 20).Put(1, 0, 0, Cached(Png("nowhere"))));
}

// Each tile file is a little over 1000 bytes: three fit under the bound, four
// do not. The tile stored longest ago goes first; a refreshed one counts as
// new; the order holds after a restart.
TEST(TileDiskCache, OldestTilesGoFirst) {
    TempFolder temp;
    const std::string tileBytes(1000, 't');
    const auto tile = [&](char name) { return Cached(Png(std::string(1, name) + tileBytes)); };
    {
        TileDiskCache cache(temp.Path(), 3500);
        for (int x = 0; x < 4; ++x)
            ASSERT_TRUE(cache.Put(5, x, 1, tile(static_cast<char>('A' + x))));
        EXPECT_FALSE(cache.Get(5, 0, 1).has_value());
        for (int x = 1; x < 4; ++x)
            EXPECT_TRUE(cache.Get(5, x, 1).has_value()) << x;
        EXPECT_FALSE(std::filesystem::exists(temp / "5/0/1.tile"));

        cache.Refresh(5, 1, 1, 1'900'000'000); // B is young again
        ASSERT_TRUE(cache.Put(5, 4, 1, tile('E')));
        EXPECT_FALSE(cache.Get(5, 2, 1).has_value()) << "C was the oldest";
        EXPECT_TRUE(cache.Get(5, 1, 1).has_value());
        EXPECT_LE(cache.Bytes(), 3500u);
    }
    // A new run on the same folder: the tiles are there, D is the oldest.
    TileDiskCache again(temp.Path(), 3500);
    for (int x : {1, 3, 4})
        EXPECT_TRUE(again.Get(5, x, 1).has_value()) << x;
    ASSERT_TRUE(again.Put(6, 0, 0, tile('F')));
    EXPECT_FALSE(again.Get(5, 3, 1).has_value()) << "D was the oldest";
    for (int x : {1, 4})
        EXPECT_TRUE(again.Get(5, x, 1).has_value()) << x;
    EXPECT_TRUE(again.Get(6, 0, 0).has_value());
    EXPECT_LE(again.Bytes(), 3500u);
}

TEST(TileDiskCache, ReplacingATileCountsItOnce) {
    TempFolder temp;
    TileDiskCache cache(temp.Path(), 3500);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(cache.Put(3, 1, 1, Cached(Png(std::to_string(i) + std::string(1000, 'r')))));
    ASSERT_TRUE(cache.Put(3, 2, 2, Cached(Png(std::string(1000, 's')))));
    EXPECT_TRUE(cache.Get(3, 1, 1).has_value());
    EXPECT_TRUE(cache.Get(3, 2, 2).has_value());
}

TEST(TileDiskCache, DamagedAndStrangeFilesAreIgnored) {
    TempFolder temp;
    {
        TileDiskCache cache(temp.Path(), 1 << 20);
        ASSERT_TRUE(cache.Put(4, 3, 2, Cached(Png("whole"))));
        ASSERT_TRUE(cache.Put(4, 3, 3, Cached(Png("to be cut"))));
    }
    const std::string whole = test::ReadWholeFile(temp / "4/3/2.tile");
    const std::string cut = test::ReadWholeFile(temp / "4/3/3.tile");
    WriteFile(temp / "4/3/3.tile", cut.substr(0, cut.size() - 3)); // cut short by a crash
    WriteFile(temp / "4/3/4.tile", "garbage that is long enough to hold a header, or not");
    WriteFile(temp / "4/3/5.tile", "");
    std::string lying = whole; // a header claiming more than the file holds
    lying[28] = '\x7f';
    WriteFile(temp / "4/3/6.tile", lying);
    std::string notPicture = whole;
    notPicture.replace(notPicture.size() - Png("whole").size(), 8, "NOTAPNG!");
    WriteFile(temp / "4/3/7.tile", notPicture);
    WriteFile(temp / "elsewhere.tile", whole);
    std::filesystem::create_symlink(temp / "elsewhere.tile", temp / "4/3/8.tile");
    std::filesystem::create_directories(temp / "4/3/9.tile");
    WriteFile(temp / "README.txt", "a stranger's file");
    WriteFile(temp / "4/99/0.tile", whole); // a column past the grid
    WriteFile(temp / "zoom/1/1.tile", whole);

    TileDiskCache cache(temp.Path(), 1 << 20);
    EXPECT_TRUE(cache.Get(4, 3, 2).has_value());
    for (int y = 3; y <= 9; ++y)
        EXPECT_FALSE(cache.Get(4, 3, y).has_value()) << y;
    // Storing over a damaged tile mends it; the tally and eviction cope.
    ASSERT_TRUE(cache.Put(4, 3, 3, Cached(Png("mended"))));
    ASSERT_TRUE(cache.Get(4, 3, 3).has_value());
    EXPECT_EQ(cache.Get(4, 3, 3)->tile.bytes, Png("mended"));
    TileDiskCache small(temp.Path(), 200);
    ASSERT_TRUE(small.Put(4, 0, 0, Cached(Png("last"))));
    EXPECT_TRUE(small.Get(4, 0, 0).has_value());
    EXPECT_FALSE(small.Get(4, 3, 2).has_value());
    EXPECT_TRUE(std::filesystem::exists(temp / "README.txt"));
}

// Another thread reads while a tile is replaced again and again: it sees the
// old tile or the new one, whole, never a half-written file or none.
TEST(TileDiskCache, ReadersNeverSeeAHalfWrittenTile) {
    TempFolder temp;
    TileDiskCache cache(temp.Path(), 64 << 20);
    const std::string first = Png(std::string(200'000, '1'));
    const std::string second = Png(std::string(150'000, '2'));
    ASSERT_TRUE(cache.Put(9, 5, 5, Cached(first)));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto got = cache.Get(9, 5, 5);
                if (!got || (got->tile.bytes != first && got->tile.bytes != second))
                    ++wrong;
                ++reads;
            }
        });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(cache.Put(9, 5, 5, Cached(i % 2 ? first : second)));
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(TileDiskCache, DefaultFolder) {
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/x/cache", "/home/u", "/x/cache/vireo/tiles"},
        {nullptr, "/home/u", "/home/u/.cache/vireo/tiles"},
        {"", "/home/u", "/home/u/.cache/vireo/tiles"},
        {"relative/cache", "/home/u", "/home/u/.cache/vireo/tiles"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileDiskCache::DefaultFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

} // namespace
} // namespace vireo::tiles
