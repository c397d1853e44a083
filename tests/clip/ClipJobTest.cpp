// The clip job on a real drive: recordings made by ffmpeg, the folder
// checked with ffprobe, ffmpeg, sha256sum and the playback engine.
#include "clip/ClipJob.h"

#include "ClipTestMedia.h"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace vireo {
namespace {

namespace fs = std::filesystem;
using test::ColourName;
using test::FrameOf;
using test::Probe;
using test::Quoted;
using test::RunCommand;
using test::TestDriveFiles;
using test::TestMedia;

// Three recordings of 4 s: red 12110930 [0, 4), green 12110931 [4, 8),
// blue 12110932 [8, 12) in drive seconds.
class ClipJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(drive_.Made()) << "ffmpeg could not make the test recordings";
    }

    ClipRequest Request(DriveRange range, ClipKind kind = ClipKind::Package) const {
        ClipRequest request;
        std::vector<DriveRecording> recordings;
        for (const std::string& name : drive_.Names())
            recordings.push_back({name, drive_.Seconds(), true});
        request.Drive = DriveTimeline(std::move(recordings));
        for (std::size_t k = 0; k < drive_.Videos().size(); ++k)
            request.Files.push_back({drive_.Videos()[k], drive_.Logs()[k]});
        request.Range = range;
        request.Kind = kind;
        request.Parent = (out_.Folder() / "Vireo").string();
        request.Program = "vireo test";
        request.MomentTexts = [](const TrackStore& store, std::string_view name, double second) {
            PictureTexts texts{{"Title", std::string(name)},
                               {"Position", std::to_string(static_cast<int>(second))}};
            if (store.GpsCount > 0)
                texts.emplace_back("Speed", store.GpsSpeed[static_cast<std::size_t>(second)]);
            return texts;
        };
        return request;
    }

    // Everything in the parent folder: the folder written and nothing else.
    std::vector<std::string> ParentEntries() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(out_.Folder() / "Vireo", error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool ChecksumsPass(const std::string& folder) {
        return RunCommand("cd " + Quoted(folder) + " && sha256sum -c --strict manifest.txt")
                   .Status == 0;
    }

    static std::string ReadFile(const std::string& path) { return TestMedia::Read(path); }

    TestDriveFiles drive_{3};
    TestMedia out_;
};

// libmpv, as the viewer and the mpv player use it, plays the file through
// to its end without an error; its length as the engine sees it.
double PlayedLength(const std::string& file) {
    mpv_handle* mpv = mpv_create();
    if (mpv == nullptr)
        return -1;
    mpv_set_option_string(mpv, "vo", "null");
    mpv_set_option_string(mpv, "ao", "null");
    mpv_set_option_string(mpv, "untimed", "yes");
    mpv_set_option_string(mpv, "ao-null-untimed", "yes");
    mpv_set_option_string(mpv, "config", "no");
    mpv_set_option_string(mpv, "terminal", "no");
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return -1;
    }
    const char* load[] = {"loadfile", file.c_str(), nullptr};
    mpv_command(mpv, load);
    double length = -1;
    for (int i = 0; i < 2000; ++i) {
        mpv_event* event = mpv_wait_event(mpv, 5);
        if (event->event_id == MPV_EVENT_FILE_LOADED)
            mpv_get_property(mpv, "duration", MPV_FORMAT_DOUBLE, &length);
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason != MPV_END_FILE_REASON_EOF || end->error < 0)
                length = -1;
            break;
        }
        if (event->event_id == MPV_EVENT_NONE) {
            length = -1; // five seconds without news: stuck
            break;
        }
    }
    mpv_terminate_destroy(mpv);
    return length;
}

TEST_F(ClipJobTest, ThePackageSpansTheBoundariesFromTheKeyFrameBeforeTheStart) {
    std::vector<std::pair<double, ClipStage>> reports;
    const ClipResult result =
        RunClipJob(Request({2, 9}), [&](double f, ClipStage s) { reports.emplace_back(f, s); }, {});
    ASSERT_EQ(result.Outcome, ClipOutcome::Written) << result.Note;
    const std::string folder = (out_.Folder() / "Vireo" / "12110930-00m02s").string();
    EXPECT_EQ(result.Folder, folder);
    EXPECT_EQ(result.Note, "Clip saved in " + folder);
    EXPECT_TRUE(result.Missing.empty());
    // Nothing else beside it: the temporary folder is gone.
    EXPECT_EQ(ParentEntries(), (std::vector<std::string>{"12110930-00m02s"}));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"clip.mkv", "manifest.txt", "moment.png",
                                               "track.csv", "track.gpx"}));

    // The clip: copied (the recorder's codecs), from the key frame at or
    // before 2 s (ffmpeg's WMV2 has one every 12 frames: at most 0.48 s
    // earlier) to 9 s, red first and blue last.
    const std::string clip = folder + "/clip.mkv";
    EXPECT_EQ(Probe(clip, "stream=codec_name"), "wmv2\nwmav2");
    const double duration = std::stod(Probe(clip, "format=duration"));
    EXPECT_GE(duration, 7.0 - 0.05);
    EXPECT_LE(duration, 7.0 + 0.48 + 0.1);
    EXPECT_EQ(Probe(clip, "packet=flags", "v:0").substr(0, 1), "K");
    EXPECT_EQ(ColourName(FrameOf(clip).At(320, 240)), "red");
    EXPECT_EQ(ColourName(FrameOf(clip, true).At(320, 240)), "blue");
    // No seam: the pictures follow one another a frame apart across both
    // boundaries.
    std::istringstream times(Probe(clip, "packet=pts_time", "v:0"));
    double previous = -1, widest = 0;
    int frames = 0;
    for (std::string line; std::getline(times, line); ++frames) {
        const double t = std::stod(line);
        if (previous >= 0)
            widest = std::max(widest, t - previous);
        previous = t;
    }
    EXPECT_LE(widest, 0.081) << "a gap in the clip's time";
    EXPECT_GE(frames, 7 * 25);
    // It plays in the engine through to its end.
    EXPECT_NEAR(PlayedLength(clip), duration, 0.1);

    // The track: one point per second of the range, 2 and 3 of the first
    // recording, 0 to 3 of the second, 0 of the third.
    const std::string gpx = ReadFile(folder + "/track.gpx");
    int points = 0;
    for (std::size_t at = gpx.find("<trkpt"); at != std::string::npos;
         at = gpx.find("<trkpt", at + 1))
        ++points;
    EXPECT_EQ(points, 7);
    EXPECT_NE(gpx.find("<time>2026-12-11T09:00:02Z</time>"), std::string::npos);
    EXPECT_NE(gpx.find("<time>2026-12-11T09:00:08Z</time>"), std::string::npos);
    EXPECT_EQ(gpx.find("<time>2026-12-11T09:00:09Z</time>"), std::string::npos);
    const std::string csv = ReadFile(folder + "/track.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 7);
    EXPECT_TRUE(csv.starts_with("recording,second,utc_time,"));
    EXPECT_NE(csv.find("\n12110930,2,090002,"), std::string::npos);
    EXPECT_NE(csv.find("\n12110932,0,090008,"), std::string::npos);

    // The moment: the red picture at 2 s with the texts the caller gave.
    const std::string moment = folder + "/moment.png";
    EXPECT_EQ(Probe(moment, "stream=width,height"), "640\n480");
    EXPECT_EQ(ColourName(FrameOf(moment).At(320, 240)), "red");
    const std::string png = ReadFile(moment);
    EXPECT_NE(png.find(std::string("tEXtTitle\0"
                                   "12110930.ASF",
                                   22)),
              std::string::npos);
    EXPECT_NE(png.find(std::string("tEXtPosition\0"
                                   "2",
                                   14)),
              std::string::npos);

    // The manifest: sha256sum checks the folder; the sources are named with
    // their sizes and checksums as sha256sum sees them.
    EXPECT_TRUE(ChecksumsPass(folder));
    const std::string manifest = ReadFile(folder + "/manifest.txt");
    for (int k = 0; k < 3; ++k) {
        const std::string sum =
            RunCommand("sha256sum " + Quoted(drive_.Videos()[k])).Text.substr(0, 64);
        const std::string size = std::to_string(fs::file_size(drive_.Videos()[k]));
        EXPECT_NE(manifest.find("# " + drive_.Names()[k] + "  " + size + "  " + sum + "\n"),
                  std::string::npos)
            << manifest;
    }
    EXPECT_NE(manifest.find("# program: vireo test\n"), std::string::npos);
    EXPECT_NE(manifest.find("# range asked: 12/11 09:30:02 to 12/11 09:32:01"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("# clip.mkv holds: 12110930.ASF at 00:01."), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("# GPS time (UTC) at the start: 2026-12-11T09:00:02Z\n"),
              std::string::npos);
    EXPECT_NE(manifest.find("# GPS time (UTC) at the end: 2026-12-11T09:00:08Z\n"),
              std::string::npos);
    EXPECT_NE(manifest.find("# missing: nothing\n"), std::string::npos);
    // A file changed afterwards fails the check.
    std::ofstream(folder + "/track.csv", std::ios::app) << "x";
    EXPECT_FALSE(ChecksumsPass(folder));

    // Progress went forward from 0 to 1 through the package's stages.
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back().first, 1.0);
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    const auto saw = [&](ClipStage stage) {
        return std::any_of(reports.begin(), reports.end(),
                           [&](const auto& r) { return r.second == stage; });
    };
    EXPECT_TRUE(saw(ClipStage::Copying));
    EXPECT_TRUE(saw(ClipStage::Checksums));
    EXPECT_FALSE(saw(ClipStage::Encoding));

    // Again: the name is taken, so "-2".
    const ClipResult again = RunClipJob(Request({2, 9}), {}, {});
    EXPECT_EQ(again.Folder, folder + "-2");
}

TEST_F(ClipJobTest, TheShareCopyIsH264AndAacWithTheCaptionInTheCorner) {
    const ClipResult result = RunClipJob(Request({2, 9}, ClipKind::Share), {}, {});
    ASSERT_EQ(result.Outcome, ClipOutcome::Written) << result.Note;
    const std::string folder = (out_.Folder() / "Vireo" / "12110930-00m02s-share").string();
    EXPECT_EQ(result.Folder, folder);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"clip-share.mp4", "manifest.txt"}));

    const std::string copy = folder + "/clip-share.mp4";
    EXPECT_EQ(Probe(copy, "stream=codec_name"), "h264\naac");
    EXPECT_EQ(Probe(copy, "stream=pix_fmt", "v:0"), "yuv420p");
    EXPECT_EQ(Probe(copy, "stream=width,height", "v:0"), "640\n480");
    // It starts at the range's start, not at the key frame before it.
    EXPECT_NEAR(std::stod(Probe(copy, "format=duration")), 7.0, 0.12);
    // The index comes before the media: a browser plays it while loading.
    const std::string bytes = ReadFile(copy);
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));

    // Red at the centre, blue at the end; in the top left corner the
    // caption's box and text, which the plain red recording does not have.
    const test::Picture first = FrameOf(copy);
    EXPECT_EQ(ColourName(first.At(320, 240)), "red");
    int changed = 0;
    for (int y = 4; y < 60; y += 2)
        for (int x = 4; x < 300; x += 2)
            changed += ColourName(first.At(x, y)) != "red";
    EXPECT_GT(changed, 500) << "no caption drawn in the corner";
    int bright = 0; // the text itself: light pixels
    for (int y = 4; y < 60; ++y)
        for (int x = 4; x < 300; ++x) {
            const test::Rgb c = first.At(x, y);
            bright += c.R > 200 && c.G > 200 && c.B > 200;
        }
    EXPECT_GT(bright, 50);
    const test::Picture last = FrameOf(copy, true);
    EXPECT_EQ(ColourName(last.At(320, 240)), "blue");
    // The caption follows the seconds: 09:30:02 over the first picture,
    // 09:32:00 over the last, so their text pixels differ. White text over
    // a dark box on red or on blue: the weakest channel is the text's share
    // of the pixel whatever the colour behind.
    const auto text = [](const test::Rgb& c) { return std::min({c.R, c.G, c.B}) > 160; };
    int moved = 0;
    for (int y = 4; y < 60; ++y)
        for (int x = 4; x < 300; ++x)
            moved += text(first.At(x, y)) != text(last.At(x, y));
    EXPECT_GT(moved, 100) << "the caption did not change with the time";
    EXPECT_TRUE(ChecksumsPass(folder));
    const std::string manifest = ReadFile(folder + "/manifest.txt");
    EXPECT_NE(manifest.find("# clip-share.mp4 holds: 12110930.ASF at 00:02.000 to"),
              std::string::npos)
        << manifest;
}

TEST_F(ClipJobTest, ACancelLeavesNothingBehind) {
    struct Case {
        ClipKind kind;
        ClipStage stage; // cancelled once this stage is under way
    };
    for (const Case c :
         {Case{ClipKind::Package, ClipStage::Copying}, Case{ClipKind::Share, ClipStage::Encoding},
          Case{ClipKind::Package, ClipStage::Checksums}}) {
        std::stop_source stop;
        bool seen = false;
        const ClipResult result = RunClipJob(
            Request({1, 11}, c.kind),
            [&](double, ClipStage stage) {
                if (stage == c.stage && !seen) {
                    seen = true;
                    stop.request_stop();
                }
            },
            stop.get_token());
        EXPECT_TRUE(seen) << static_cast<int>(c.stage);
        EXPECT_EQ(result.Outcome, ClipOutcome::Cancelled) << result.Note;
        EXPECT_EQ(result.Note, "Clip cancelled: nothing was kept");
        EXPECT_TRUE(ParentEntries().empty()) << static_cast<int>(c.stage);
    }
}

TEST_F(ClipJobTest, AnUnreadableRecordingInTheMiddleIsLeftOutAndNamed) {
    // The second recording's file is there but holds no recording.
    fs::remove(drive_.Videos()[1]);
    drive_.Media().Write(drive_.Names()[1], std::string(50000, 'x'));
    const ClipResult result = RunClipJob(Request({2, 9}), {}, {});
    ASSERT_EQ(result.Outcome, ClipOutcome::Written) << result.Note;
    EXPECT_EQ(result.Note, "Clip saved in " + result.Folder +
                               "; parts of the range are missing (see manifest.txt)");
    ASSERT_EQ(result.Missing.size(), 1u);
    EXPECT_EQ(result.Missing[0], (MissingPart{1, 0, 4, MissingReason::Unreadable}));
    const std::string clip = result.Folder + "/clip.mkv";
    // Red, then straight on to blue: 2 s of the first and 1 s of the third.
    EXPECT_EQ(ColourName(FrameOf(clip).At(320, 240)), "red");
    EXPECT_EQ(ColourName(FrameOf(clip, true).At(320, 240)), "blue");
    EXPECT_NEAR(std::stod(Probe(clip, "format=duration")), 3.0, 0.6);
    EXPECT_TRUE(ChecksumsPass(result.Folder));
    const std::string manifest = ReadFile(result.Folder + "/manifest.txt");
    EXPECT_NE(manifest.find("# missing: 12110931.ASF 00:00.000 to 00:04.000: does not open as a "
                            "recording"),
              std::string::npos)
        << manifest;
}

TEST_F(ClipJobTest, ARecordingCutShortGivesWhatIsThere) {
    // The second recording lost its second half (power cut while writing).
    const std::string video = drive_.Videos()[1];
    fs::resize_file(video, fs::file_size(video) / 2);
    const ClipResult result = RunClipJob(Request({2, 9}), {}, {});
    ASSERT_EQ(result.Outcome, ClipOutcome::Written) << result.Note;
    ASSERT_EQ(result.Missing.size(), 1u);
    EXPECT_EQ(result.Missing[0].Recording, 1);
    EXPECT_EQ(result.Missing[0].Reason, MissingReason::EndsEarly);
    EXPECT_NEAR(result.Missing[0].From, 2.0, 0.5);
    EXPECT_EQ(result.Missing[0].To, 4.0);
    const std::string clip = result.Folder + "/clip.mkv";
    EXPECT_EQ(ColourName(FrameOf(clip, true).At(320, 240)), "blue");
    EXPECT_TRUE(ChecksumsPass(result.Folder));
    EXPECT_NE(ReadFile(result.Folder + "/manifest.txt").find("the file ends early (cut short)"),
              std::string::npos);
}

TEST_F(ClipJobTest, ARecordingDeletedSinceTheListWasMadeStopsTheClipThere) {
    fs::remove(drive_.Videos()[1]);
    const ClipResult result = RunClipJob(Request({2, 9}), {}, {});
    ASSERT_EQ(result.Outcome, ClipOutcome::Written) << result.Note;
    EXPECT_EQ(result.Note, "Clip saved in " + result.Folder +
                               "; 12110931 was deleted since the list was made: the clip stops "
                               "at its start");
    const std::string clip = result.Folder + "/clip.mkv";
    EXPECT_EQ(ColourName(FrameOf(clip, true).At(320, 240)), "red");
    EXPECT_LE(std::stod(Probe(clip, "format=duration")), 2.6);
    EXPECT_TRUE(ChecksumsPass(result.Folder));

    // Starting in the deleted recording there is nothing to cut.
    const ClipResult none = RunClipJob(Request({5, 9}), {}, {});
    EXPECT_EQ(none.Outcome, ClipOutcome::Failed);
    EXPECT_EQ(none.Note, "Clip not saved: 12110931 was deleted since the list was made: nothing "
                         "to cut");
}

TEST_F(ClipJobTest, AFolderThatCannotBeWrittenLeavesNoPartialFolder) {
    const std::string blocker = (out_.Folder() / "not-a-folder").string();
    std::ofstream(blocker) << "x";
    struct Case {
        const char* what;
        std::string parent;
        rlim_t fileSizeLimit; // RLIM_INFINITY: none
        const char* noteHas;
    };
    const Case cases[] = {
        {"a file where the folder should be", blocker + "/Vireo", RLIM_INFINITY, "Not a directory"},
        // The recordings' own folder: never written to, whatever it allows.
        {"the recordings' folder", drive_.Media().Folder().string() + "/clips", RLIM_INFINITY,
         "clips are never written there"},
        // A disk that fills up while the clip is written: each file may
        // grow to 64 KiB only.
        {"the disk fills", (out_.Folder() / "Vireo").string(), 64 * 1024, "File too large"},
    };
    for (const Case& c : cases) {
        ClipRequest request = Request({1, 11});
        request.Parent = c.parent;
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = c.fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        const ClipResult result = RunClipJob(request, {}, {});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result.Outcome, ClipOutcome::Failed) << c.what;
        EXPECT_TRUE(result.Note.starts_with("Clip not saved: ")) << result.Note;
        EXPECT_NE(result.Note.find(c.noteHas), std::string::npos) << c.what << ": " << result.Note;
        EXPECT_EQ(result.Note.find('\n'), std::string::npos);
        EXPECT_TRUE(ParentEntries().empty()) << c.what;
        EXPECT_FALSE(fs::exists(drive_.Media().Folder() / "clips")) << c.what;
    }
}

TEST_F(ClipJobTest, AnExactFolderIsWrittenThereAndNeverReplaced) {
    ClipRequest request = Request({0, 3}, ClipKind::PackageAndShare);
    request.Folder = (out_.Folder() / "incident").string();
    const ClipResult result = RunClipJob(request, {}, {});
    ASSERT_EQ(result.Outcome, ClipOutcome::Written) << result.Note;
    EXPECT_EQ(result.Folder, request.Folder);
    for (const char* file :
         {"clip.mkv", "clip-share.mp4", "moment.png", "track.gpx", "track.csv", "manifest.txt"})
        EXPECT_TRUE(fs::exists(result.Folder + "/" + file)) << file;
    EXPECT_TRUE(ChecksumsPass(result.Folder));
    const ClipResult again = RunClipJob(request, {}, {});
    EXPECT_EQ(again.Outcome, ClipOutcome::Failed);
    EXPECT_EQ(again.Note, "Clip not saved: " + request.Folder + " already exists");
}

} // namespace
} // namespace vireo
