// How long a full load of a side log takes next to merely cutting the same
// bytes into lines, and how long the readout's map track rebuild takes at the
// last second. Prints the ratio load / split at the end; the goal is 10 or
// less, with no allocation per slot once the store exists.

#include "track/LineSplitter.h"
#include "track/LogReader.h"
#include "track/MapTrack.h"
#include "track/NmeaChecksum.h"
#include "track/SideLogWriter.h"
#include "track/TrackStore.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

// GCC takes the replaced operators below for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts heap allocations so the benchmark can show how many a warm load
// still makes.
static std::atomic<long long> gAllocations{0};
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A drive of 3001 seconds: one RMC sentence and one G-sensor line a second,
// every position a different one, an event line now and then.
const std::string& DriveLog() {
    static const std::string log = [] {
        vireo::SideLogWriter text;
        const auto format = [](const char* pattern, int a, int b) {
            char field[32];
            std::snprintf(field, sizeof field, pattern, a, b);
            return std::string(field);
        };
        for (int s = 0; s <= 3000; ++s) {
            vireo::RmcFields fix;
            fix.SecondOfDay = 9 * 3600 + s;
            fix.Latitude = format("25%02d.%04d", 2 + s / 2000, s * 37 % 10000);
            fix.Longitude = format("121%02d.%04d", 30 + s / 3000, s * 53 % 10000);
            fix.Knots = format("%d.%d", 10 + s % 30, s % 10);
            fix.Course = format("%d.%d", s % 360, s % 7);
            text.Rmc(fix).GSensor(s, s % 256, (s * 3) % 256, (s * 7) % 256);
            if (s % 300 == 0)
                text.Line("$AE,0001,0000");
        }
        return text.Text();
    }();
    return log;
}

const std::string& DriveLogPath() {
    static const std::string path = [] {
        const std::string p = "/tmp/vireo-bench-drive-" + std::to_string(::getpid()) + ".txt";
        std::ofstream(p, std::ios::binary) << DriveLog();
        std::atexit([] { std::remove(DriveLogPath().c_str()); });
        return p;
    }();
    return path;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& log = DriveLog();
    vireo::LineSplitter splitter;
    for (auto _ : state) {
        std::size_t lines = 0;
        splitter.Feed(log, [&](std::string_view line) { lines += line.size() > 0; });
        splitter.Finish([&](std::string_view) { ++lines; });
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * log.size()));
}
BENCHMARK(BM_SplitLines);

template <bool FromFile> void BM_FullLoad(benchmark::State& state) {
    auto store = std::make_unique<vireo::TrackStore>();
    vireo::LogReader reader;
    auto load = [&] {
        store->ResetForLoad();
        if constexpr (FromFile)
            reader.Read(DriveLogPath(), 3000, *store);
        else
            reader.ReadBytes(DriveLog(), 3000, *store);
        const auto track = vireo::BuildMapTrack(*store, store->GpsCount - 1, store->MapTrack);
        store->MapHasTrack = track.HasPoint;
    };
    load(); // warm: the store's texts and the reader's buffers exist now
    if (store->GpsCount != 3001) {
        state.SkipWithError("the generated log did not load");
        return;
    }
    const long long before = gAllocations.load();
    long long loads = 0;
    for (auto _ : state) {
        load();
        ++loads;
    }
    state.counters["allocs_per_load"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(loads);
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * DriveLog().size()));
}
BENCHMARK(BM_FullLoad<false>)->Name("BM_FullLoadFromMemory")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullLoad<true>)->Name("BM_FullLoadFromFile")->Unit(benchmark::kMicrosecond);

void BM_MapTrackRebuildAt3000(benchmark::State& state) {
    auto store = std::make_unique<vireo::TrackStore>();
    vireo::LogReader reader;
    store->ResetForLoad();
    reader.ReadBytes(DriveLog(), 3000, *store);
    vireo::BuildMapTrack(*store, 3000, store->MapTrack);
    const long long before = gAllocations.load();
    for (auto _ : state) {
        const auto track = vireo::BuildMapTrack(*store, 3000, store->MapTrack);
        benchmark::DoNotOptimize(track);
    }
    state.counters["allocs_per_rebuild"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["track_points"] = static_cast<double>(store->MapTrack.size());
}
BENCHMARK(BM_MapTrackRebuildAt3000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's CPU time per iteration so the ratio can be printed
// after the table. CPU time, because the machines this runs on are shared and
// the wall clock counts the time other work holds the core.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration && !median_.count(name))
                seconds_[name] = seconds;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median_[name] = true;
                seconds_[name] = seconds;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const double split = seconds_["BM_SplitLines"];
        if (split <= 0)
            return;
        for (const char* load : {"BM_FullLoadFromMemory", "BM_FullLoadFromFile"})
            if (seconds_.count(load))
                std::printf("ratio %s / BM_SplitLines (CPU time) = %.1f (goal: 10 or less)\n", load,
                            seconds_[load] / split);
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, bool> median_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
