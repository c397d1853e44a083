// A tile from each local store the map reads: the MBTiles file, the disk cache
// of online tiles and a tile folder (1024 tiles of 20 KB each, read in a
// shuffled order, the files in the page cache as they are once a map is in
// use). Every repetition times one tile, so the aggregates are over single
// tiles: median and 95th percentile, goal under 5 ms at the 95th. Also what
// opening an MBTiles file and storing an online tile cost.

#include "map/tiles/TileDiskCache.h"
#include "map/tiles/TileSource.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vireo::tiles;

// Rows are flipped against (1 << 14) - 1 = 16383 for MBTiles.
constexpr int kZoom = 14;
constexpr int kSide = 32; // tiles a side of the area
// 20 × 1024 = 20480 bytes a tile.
constexpr std::size_t kTileBytes = 20 * 1024;
// With 1024 tiles, 2000 reads go once round the shuffled order and 976 tiles into a second round.
constexpr int kRepetitions = 2000;

// The three stores hold the same 1024 tiles, and order is shared by all readers.
struct Area {
    std::string folder;
    std::string mbtiles;
    std::string tileFolder;
    std::string cache;
    std::vector<std::pair<int, int>> order; // x, y
};

// A tile's bytes: a PNG signature, then bytes that do not pack (as a
// picture's do not).
std::string TileBytes(std::mt19937& random) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(kTileBytes);
    // Each byte is the low 8 bits of one draw.
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(random() & 0xff);
    return bytes;
}

// Lets main delete the scratch folder only when a benchmark built it, instead of building it just
// to delete it.
bool gAreaMade = false;

const Area& TheArea() {
    // A function-local static is built once, on first use, before any timing loop starts, so setup
    // time is in no figure.
    static const Area area = [] {
        gAreaMade = true;
        Area a;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vireo-tile-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        a.folder = pattern;
        a.mbtiles = a.folder + "/area.mbtiles";
        a.tileFolder = a.folder + "/folder";
        a.cache = a.folder + "/cache";
        // A fixed seed gives the same bytes and the same shuffled order on every run.
        std::mt19937 random(17);
        sqlite3* db = nullptr;
        sqlite3_open(a.mbtiles.c_str(), &db);
        // The trailing BEGIN opens one transaction, committed after the 1024 inserts.
        sqlite3_exec(db,
                     "CREATE TABLE metadata (name TEXT, value TEXT);"
                     "INSERT INTO metadata VALUES ('minzoom', '14'), ('maxzoom', '14'),"
                     " ('format', 'png');"
                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER,"
                     " tile_row INTEGER, tile_data BLOB);"
                     "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
        // A limit of 1 GiB is far above the roughly 20 MB of tiles, so filling the cache should
        // not evict.
        TileDiskCache cache(a.cache, 1ULL << 30);
        const int first = 8000; // somewhere in the middle of zoom 14
        for (int x = first; x < first + kSide; ++x) {
            for (int y = first; y < first + kSide; ++y) {
                const std::string bytes = TileBytes(random);
                sqlite3_bind_int(insert, 1, kZoom);
                sqlite3_bind_int(insert, 2, x);
                // MBTiles rows count from the bottom: y = 8000 is stored as 16383 − 8000 = 8383,
                // while the folder and the cache keep y.
                sqlite3_bind_int(insert, 3, (1 << kZoom) - 1 - y);
                sqlite3_bind_blob(insert, 4, bytes.data(), static_cast<int>(bytes.size()),
                                  SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
                const std::string dir =
                    a.tileFolder + "/" + std::to_string(kZoom) + "/" + std::to_string(x);
                std::filesystem::create_directories(dir);
                std::ofstream(dir + "/" + std::to_string(y) + ".png", std::ios::binary) << bytes;
                cache.Put(kZoom, x, y, CachedTile{Tile{bytes, "image/png"}, "\"etag\"", "", 0});
                a.order.emplace_back(x, y);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Shuffled once, after all tiles are written, with the same generator.
        std::shuffle(a.order.begin(), a.order.end(), random);
        return a;
    }();
    return area;
}

// Nearest rank: ceil(0.95 n) − 1. For n = 2000 that is index 1899, the 1900th smallest; for n =
// 50, index 47. An empty list returns 0 before any indexing.
double Percentile95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t at = std::min(sorted.size() - 1, (sorted.size() * 95 + 99) / 100 - 1);
    return sorted.empty() ? 0.0 : sorted[at];
}

void BM_MbtilesRead(benchmark::State& state) {
    const Area& area = TheArea();
    // The statics outlive each repetition: the source opens once, so its open cost stays out of
    // the reads, and next carries on to a new tile every repetition.
    static auto source = OpenMbtiles(area.mbtiles);
    static std::size_t next = 0;
    for (auto _ : state) {
        const auto& [x, y] = area.order[next++ % area.order.size()];
        auto tile = source->Read(kZoom, x, y);
        if (!tile)
            state.SkipWithError("a tile is missing");
        benchmark::DoNotOptimize(tile);
    }
}

void BM_DiskCacheGet(benchmark::State& state) {
    const Area& area = TheArea();
    // Opens the folder that setup filled.
    static TileDiskCache cache(area.cache, 1ULL << 30);
    static std::size_t next = 0;
    for (auto _ : state) {
        const auto& [x, y] = area.order[next++ % area.order.size()];
        auto tile = cache.Get(kZoom, x, y);
        if (!tile)
            state.SkipWithError("a tile is missing");
        benchmark::DoNotOptimize(tile);
    }
}

void BM_TileFolderRead(benchmark::State& state) {
    const Area& area = TheArea();
    static auto source = OpenTileFolder(area.tileFolder);
    static std::size_t next = 0;
    for (auto _ : state) {
        const auto& [x, y] = area.order[next++ % area.order.size()];
        auto tile = source->Read(kZoom, x, y);
        if (!tile)
            state.SkipWithError("a tile is missing");
        benchmark::DoNotOptimize(tile);
    }
}

// Storing a fetched tile into a cache that is full: a write through a
// temporary file and a rename, and one eviction.
void BM_DiskCachePutWhenFull(benchmark::State& state) {
    const Area& area = TheArea();
    // The limit is 200 × (20480 + 64) = 4108800 bytes, about 200 tiles.
    static TileDiskCache cache(area.folder + "/full-cache", 200 * (kTileBytes + 64));
    static std::mt19937 random(5);
    static const std::string bytes = TileBytes(random);
    static int next = 0;
    for (auto _ : state) {
        // x = at % 16384 and y = at / 16384, so 2000 puts land on distinct keys and none
        // overwrites another.
        const int at = next++;
        if (!cache.Put(kZoom, at % (1 << kZoom), at / (1 << kZoom),
                       CachedTile{Tile{bytes, "image/png"}, "\"etag\"", "", 0}))
            state.SkipWithError("the tile was not stored");
    }
}

void BM_MbtilesOpen(benchmark::State& state) {
    const Area& area = TheArea();
    for (auto _ : state) {
        // Every iteration opens a fresh source, so each repetition times one open.
        auto source = OpenMbtiles(area.mbtiles);
        // A non-empty Problem() means the file did not open as a tile source.
        if (!source->Problem().empty())
            state.SkipWithError(source->Problem().c_str());
        benchmark::DoNotOptimize(source);
    }
}

// One iteration per repetition makes each sample a single tile; real time is used so waiting on
// the file system counts.
void PerTile(benchmark::internal::Benchmark* b) {
    b->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p95", Percentile95)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MbtilesRead)->Apply(PerTile);
BENCHMARK(BM_DiskCacheGet)->Apply(PerTile);
BENCHMARK(BM_TileFolderRead)->Apply(PerTile);
BENCHMARK(BM_DiskCachePutWhenFull)->Apply(PerTile);
BENCHMARK(BM_MbtilesOpen)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", Percentile95)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Prints the median and the 95th percentile of each tile read beside the goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    // Keeps every aggregate row by function name, then aggregate name, in the run's unit, here
    // microseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate)
                figures_[run.run_name.function_name][run.aggregate_name] =
                    run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOne tile, in microseconds (real time, %d tiles each):\n", kRepetitions);
        for (const char* name : {"BM_MbtilesRead", "BM_DiskCacheGet", "BM_TileFolderRead"}) {
            // operator[] makes empty entries, so a benchmark that was filtered out prints 0 and
            // passes the goal.
            auto& f = figures_[name];
            // 5000 µs is the 5 ms goal.
            std::printf("%-20s median %8.1f   p95 %8.1f   goal p95 < 5000: %s\n", name, f["median"],
                        f["p95"], f["p95"] < 5000 ? "met" : "NOT MET");
        }
        for (const char* name : {"BM_DiskCachePutWhenFull", "BM_MbtilesOpen"}) {
            auto& f = figures_[name];
            std::printf("%-24s median %8.1f   p95 %8.1f\n", name, f["median"], f["p95"]);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> figures_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing at exit.
    if (gAreaMade)
        std::filesystem::remove_all(TheArea().folder, ignored);
    return 0;
}
