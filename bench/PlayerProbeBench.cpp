// How long it takes to learn a recording's length: through MediaProbe, as
// the recording list does for every file of a folder, and through one ffprobe
// process per file, as users and other viewers do. Prints both medians and
// their ratio; the goal is under 1 ms a file and at least 30 times faster.

#include "playback/MediaProbe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Declared so posix_spawnp can hand each ffprobe child this process's environment, including the
// PATH it searches.
extern char** environ;

namespace {

// The MediaProbe pass reads all 1000 files; the ffprobe pass in main reads every tenth, so 100
// files.
constexpr int kFiles = 1000;
// One process per file costs tens of milliseconds; every tenth file gives
// the median well enough and keeps the run short.
constexpr int kFfprobeEvery = 10;

// Stays empty if mkdtemp fails; main removes it on every exit path.
std::filesystem::path g_folder;
// Paths in folder order: the encoded file first, then its copies.
std::vector<std::string> g_files;

bool MakeFiles() {
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a mutable string and its
    // data() is passed.
    std::string pattern = (std::filesystem::temp_directory_path() / "vireo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    g_folder = pattern;
    const std::string first = (g_folder / "12110900.ASF").string();
    // One encode of 10 seconds of test picture and tone; the path sits in single quotes for the
    // shell, and -nostdin keeps ffmpeg off the terminal.
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25:duration=10"
        " -f lavfi -i sine=frequency=440:duration=10 -c:v wmv2 -c:a wmav2 -f asf '" +
        first + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    g_files.push_back(first);
    // The other 999 files are byte copies, so setup pays one encode; the names count on, e.g. i =
    // 1 gives 12110901.ASF and i = 999 gives 12111899.ASF.
    for (int i = 1; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%08d.ASF", 12110900 + i);
        const auto copy = g_folder / name;
        // This overload throws on failure, and nothing catches it, so a failed copy ends the
        // program.
        std::filesystem::copy_file(first, copy);
        g_files.push_back(copy.string());
    }
    return true;
}

// Asks ffprobe for the container duration only, printed as a bare number; true only if the process
// started, was reaped and exited normally with status 0.
bool RunFfprobe(const std::string& path) {
    const char* argv[] = {
        "ffprobe",           "-v",         "error", "-show_entries", "format=duration", "-of",
        "default=nw=1:nk=1", path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null so 100 durations do not interleave with the
    // report; errors still reach stderr.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "ffprobe", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A child killed by a signal, or exiting nonzero, counts as a failure.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes a copy and sorts it; an empty list gives 0. Example: {3, 1, 2} gives 2, and {4, 1, 3, 2}
// gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Wall time of one call on the monotonic clock, in fractional milliseconds.
template <typename Work> double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_MediaProbeDuration(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vireo::MediaProbe::DurationSeconds(g_files[next]));
        // Wraps after the last file, so long runs read files again.
        next = (next + 1) % g_files.size();
    }
}
BENCHMARK(BM_MediaProbeDuration)->Unit(benchmark::kMicrosecond);

void BM_FfprobeProcess(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunFfprobe(g_files[next]));
        // Steps 0, 10, 20 …; with 30 iterations only files 0 to 290 are reached.
        next = (next + kFfprobeEvery) % g_files.size();
    }
}
BENCHMARK(BM_FfprobeProcess)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The files must exist before any benchmark runs, since both index g_files by modulo its size.
    if (!MakeFiles()) {
        std::fprintf(stderr, "could not make the test recordings with ffmpeg\n");
        std::filesystem::remove_all(g_folder);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    // Each file once, in folder order, as the recording list reads them.
    std::vector<double> probe;
    bool allOpened = true;
    for (const std::string& file : g_files)
        probe.push_back(Milliseconds(
            [&] { allOpened = vireo::MediaProbe::DurationSeconds(file) > 0 && allOpened; }));
    std::vector<double> ffprobe;
    bool allRan = true;
    for (std::size_t i = 0; i < g_files.size(); i += kFfprobeEvery)
        ffprobe.push_back(Milliseconds([&] { allRan = RunFfprobe(g_files[i]) && allRan; }));

    const double probeMedian = Median(probe);
    const double ffprobeMedian = Median(ffprobe);
    std::printf("\nlength of a recording, median per file:\n");
    std::printf("  MediaProbe  %8.3f ms  (%zu files%s)\n", probeMedian, probe.size(),
                allOpened ? "" : ", SOME FAILED");
    std::printf("  ffprobe     %8.3f ms  (%zu files, one process each%s)\n", ffprobeMedian,
                ffprobe.size(), allRan ? "" : ", SOME FAILED");
    std::printf("  ratio       %8.1f x   (goal: MediaProbe < 1 ms, ratio >= 30)\n",
                probeMedian > 0 ? ffprobeMedian / probeMedian : 0.0);

    std::filesystem::remove_all(g_folder);
    benchmark::Shutdown();
    return 0;
}
