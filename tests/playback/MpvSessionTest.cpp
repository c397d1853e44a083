// The engine side of the video player, without a display: libmpv with the
// "null" video and audio outputs, events through a QCoreApplication loop.
#include "playback/MpvSession.h"

#include "support/EventWait.h"
#include "support/TestMedia.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr double kLength = 3.0;

test::TestMedia& Media() {
    static test::TestMedia media;
    return media;
}

const std::string& Recording() {
    static const std::string path = Media().Make("12110930.ASF", "wmv2", "wmav2", kLength);
    return path;
}

using test::RunFor;
using test::RunUntil;

// A second engine playing the recording. Its reports prove that playing
// time has passed, for checks that another player stayed quiet meanwhile;
// a fixed wait would only hope so on a busy machine.
class EngineClock {
public:
    EngineClock() : engine_(MpvSession::Options{"null", "null"}) {
        engine_.SetPositionChangedHandler(
            [this](double position, const std::string&) { at_ = position; });
        engine_.SetFileName(Recording());
        engine_.Play();
    }
    // Lets events run until this engine has played to `seconds`.
    bool Reach(double seconds) {
        return RunUntil([&] { return at_ >= seconds; }, 15000);
    }

private:
    MpvSession engine_;
    double at_ = 0;
};

class MpvSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Recording().empty()) << "ffmpeg could not make the test recording";
        player = std::make_unique<MpvSession>(MpvSession::Options{"null", "null"});
        ASSERT_NE(player->Handle(), nullptr);
        player->SetPositionChangedHandler(
            [this](double position, const std::string&) { positions.push_back(position); });
        player->SetPlaybackEndedHandler([this] {
            ++ends;
            positionAtEnd = positions.empty() ? -1 : positions.back();
        });
    }

    // The engine's own idea of where it is and whether it is paused.
    double EngineTime() const {
        double position = -1;
        mpv_get_property(player->Handle(), "time-pos", MPV_FORMAT_DOUBLE, &position);
        return position;
    }
    bool EnginePaused() const {
        int paused = 0;
        mpv_get_property(player->Handle(), "pause", MPV_FORMAT_FLAG, &paused);
        return paused != 0;
    }
    // Opened, its first picture decoded, then at `seconds`, with the
    // seek's report and the engine's own time reports after it delivered
    // (positions is cleared).
    bool OpenAt(double seconds) {
        player->SetFileName(Recording());
        if (!RunUntil([&] { return player->GrabFrame().has_value(); }, 8000))
            return false;
        player->Seek(seconds);
        const bool there = RunUntil(
            [&] {
                return !positions.empty() && positions.back() == seconds &&
                       std::abs(EngineTime() - seconds) < 0.1;
            },
            8000);
        RunFor(300);
        positions.clear();
        return there;
    }

    bool PlaysFrom(double from) {
        positions.clear();
        player->Play();
        return RunUntil([&] { return positions.size() >= 3; }, 8000) &&
               positions.front() >= from - 0.05;
    }

    std::unique_ptr<MpvSession> player;
    std::vector<double> positions;
    int ends = 0;
    double positionAtEnd = -1;
};

TEST_F(MpvSessionTest, PlayReportsRisingPositionsSeveralTimesASecond) {
    player->SetFileName(Recording());
    EXPECT_NEAR(player->Duration(), kLength, 0.1);
    QElapsedTimer clock;
    clock.start();
    player->Play();
    // Bounded generously: a loaded machine may take a while to start.
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 5 && positions.back() > 0.5; }, 5000));
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_GT(positions[i], positions[i - 1]);
    // Never ahead of the clock: playback runs in real time.
    EXPECT_LT(positions.back(), static_cast<double>(clock.elapsed()) / 1000.0 + 0.3);
}

TEST_F(MpvSessionTest, PauseHoldsThePositionAndPlayResumesThere) {
    player->SetFileName(Recording());
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return !positions.empty() && positions.back() > 0.6; }, 8000));
    player->Pause();
    const double atPause = positions.back();
    EngineClock clock;
    ASSERT_TRUE(clock.Reach(0.6));
    // Reports already on their way may still come, none from further on.
    EXPECT_LT(positions.back(), atPause + 0.3) << "played on after Pause";
    const double held = positions.back();
    const std::size_t reports = positions.size();
    ASSERT_TRUE(clock.Reach(1.2));
    EXPECT_EQ(positions.size(), reports) << "reports while paused";
    EXPECT_TRUE(PlaysFrom(held));
    EXPECT_LT(positions.front(), held + 0.5);
}

TEST_F(MpvSessionTest, SeekWhilePausedMovesThePositionAndReportsItLater) {
    player->SetFileName(Recording());
    RunFor(200);
    player->Seek(1.0);
    EXPECT_TRUE(positions.empty()) << "reported from inside Seek";
    ASSERT_TRUE(RunUntil([&] { return !positions.empty(); }, 8000));
    EXPECT_DOUBLE_EQ(positions.front(), 1.0);
    // A paused player reports once per seek: a second report of the first
    // seek would come before the report of the next one.
    player->Seek(2.0);
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 2; }, 8000));
    EXPECT_EQ(positions, (std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(PlaysFrom(2.0));
    EXPECT_LT(positions.front(), 2.5);
}

TEST_F(MpvSessionTest, SeekWhilePlayingReportsTheTargetAndGoesOnFromThere) {
    player->SetFileName(Recording());
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return !positions.empty() && positions.back() > 0.4; }, 8000));
    positions.clear();
    player->Seek(2.0);
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 3; }, 8000));
    EXPECT_DOUBLE_EQ(positions.front(), 2.0);
    for (const double position : positions)
        EXPECT_GE(position, 2.0) << "a report from before the seek";
}

// Reports of a file still in the engine's queue must not reach the window
// after it opened another one.
TEST_F(MpvSessionTest, OpeningAnotherFileEndsTheReportsOfThePreviousOne) {
    player->SetFileName(Recording());
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return !positions.empty() && positions.back() > 0.5; }, 8000));
    player->SetFileName(Recording());
    const std::size_t reports = positions.size();
    // The new file plays from its start; a late report of the old one would
    // come before the new file's first.
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return positions.size() > reports; }, 8000));
    EXPECT_LT(positions[reports], 0.3) << "a report of the file before";
    EXPECT_EQ(ends, 0);
}

TEST_F(MpvSessionTest, TheEndIsSignalledNearTheEndAndPlayStartsOver) {
    player->SetFileName(Recording());
    player->Seek(kLength - 1);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return ends > 0; }, 10000));
    EXPECT_GT(positionAtEnd, kLength - 0.3);
    EXPECT_TRUE(PlaysFrom(0));
    EXPECT_LT(positions.front(), 0.5);
    // A second end signal of the first run would have come before the
    // reports of the second.
    EXPECT_EQ(ends, 1);
}

// A drive of three recordings: with play-on, the play head goes on from
// one into the next; each report counts from the start of the recording it
// is in, and the change comes before the first report of the next.
// Without play-on, the first ends as a file of its own does and rests.
TEST_F(MpvSessionTest, ADrivePlaysOnIntoTheNextRecordingOnlyWithPlayOn) {
    const std::vector<std::string> drive = {Recording(),
                                            Media().Make("12110931.ASF", "wmv2", "wmav2", kLength),
                                            Media().Make("12110932.ASF", "wmv2", "wmav2", kLength)};
    ASSERT_FALSE(drive[2].empty());
    std::vector<std::string> log; // "changed <name>" and the reports' whole seconds
    player->SetRecordingChangedHandler([&](const std::string& path) {
        log.push_back("changed " + std::filesystem::path(path).filename().string());
    });
    player->SetPositionChangedHandler([&](double position, const std::string&) {
        positions.push_back(position);
        const std::string second = std::to_string(static_cast<int>(position));
        if (log.empty() || log.back() != second)
            log.push_back(second);
    });

    player->SetDrive(drive);
    player->SetPlayOn(false);
    player->SetFileName(drive[0]);
    ASSERT_TRUE(RunUntil([&] { return player->EnginePlaysDrive(); }, 8000));
    EXPECT_EQ(player->DriveListCount(), 3);
    player->Seek(kLength - 1);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return ends > 0; }, 10000)) << "the first recording never ended";
    EXPECT_GT(positionAtEnd, kLength - 0.3);
    EXPECT_EQ(player->FileName(), drive[0]);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed 12110931.ASF"), 0);

    // Another recording of the drive opens at its start, paused.
    player->SetFileName(drive[1]);
    ASSERT_TRUE(RunUntil(
        [&] { return EngineTime() > kLength - 0.1 && EngineTime() < kLength + 0.2; }, 8000))
        << "the engine's list time " << EngineTime();
    log.clear();
    ends = 0;
    player->SetPlayOn(true);
    player->Seek(kLength - 1);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return ends > 0; }, 15000))
        << "the drive never ended; " << ::testing::PrintToString(log);
    const auto change = std::find(log.begin(), log.end(), "changed 12110932.ASF");
    ASSERT_NE(change, log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& entry) { return entry.rfind("changed", 0) == 0; }),
        1)
        << ::testing::PrintToString(log);
    ASSERT_TRUE(change != log.begin() && change + 1 != log.end());
    // The last picture (3.006 s) may still be reported before the change.
    EXPECT_TRUE(*(change - 1) == "2" || *(change - 1) == "3") << ::testing::PrintToString(log);
    EXPECT_EQ(*(change + 1), "0") << ::testing::PrintToString(log);
    EXPECT_EQ(log.front(), "2");
    EXPECT_EQ(player->FileName(), drive[2]);
    EXPECT_EQ(ends, 1);
}

TEST_F(MpvSessionTest, StopRewindsWithoutAReport) {
    player->SetFileName(Recording());
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return !positions.empty() && positions.back() > 0.8; }, 8000));
    player->Stop();
    const std::size_t atStop = positions.size();
    EngineClock clock;
    ASSERT_TRUE(clock.Reach(0.6));
    // Reports already on their way may still come; none of the rewind.
    for (std::size_t i = atStop; i < positions.size(); ++i)
        EXPECT_GT(positions[i], 0.7) << "a report after Stop";
    const std::size_t reports = positions.size();
    ASSERT_TRUE(clock.Reach(1.2));
    EXPECT_EQ(positions.size(), reports) << "reports while stopped";
    EXPECT_TRUE(PlaysFrom(0));
    EXPECT_LT(positions.front(), 0.5);
}

// The recording list opens every file of a folder with the video hidden, only
// to read its length: that must not load anything into the engine.
TEST_F(MpvSessionTest, HiddenPlayerOnlyReadsLengthsUntilShownOrPlayed) {
    player->SetVideoVisible(false);
    player->SetFileName(Recording());
    EXPECT_GT(player->Duration(), 0);
    EXPECT_FALSE(player->EngineHasFile());
    player->SetVideoVisible(true);
    EXPECT_TRUE(player->EngineHasFile());

    player->SetVideoVisible(false);
    player->SetFileName(Recording());
    EXPECT_FALSE(player->EngineHasFile());
    EXPECT_TRUE(PlaysFrom(0));
}

TEST_F(MpvSessionTest, EmptyNameClosesTheFile) {
    player->SetFileName(Recording());
    player->SetFileName("");
    EXPECT_EQ(player->Duration(), 0);
    EXPECT_FALSE(player->EngineHasFile());
    player->Play();
    player->Seek(1);
    EngineClock clock;
    ASSERT_TRUE(clock.Reach(0.6));
    EXPECT_TRUE(positions.empty());
}

TEST_F(MpvSessionTest, BadInputsOpenNothingAndTheNextFileStillPlays) {
    const std::string whole = test::TestMedia::Read(Recording());
    const std::string folder = Media().PathOf("12110940.ASF");
    std::filesystem::create_directory(folder);
    const std::string inputs[] = {
        Media().Write("12110941.ASF", ""),
        Media().Write("12110942.ASF", "not a video\r\n"),
        Media().Write("12110943.ASF", whole.substr(0, whole.size() / 3)),
        Media().PathOf("12110944.ASF"),
        folder,
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        player->SetFileName(input);
        const double length = player->Duration();
        EXPECT_TRUE(length == 0 || length <= kLength + 0.1) << length;
        player->Play();
        player->Seek(1);
        player->Pause();
        player->Stop();
        RunFor(200);
        player->SetFileName(Recording());
        EXPECT_GT(player->Duration(), 0);
        EXPECT_TRUE(PlaysFrom(0));
    }
}

// A recording cut after its first bytes has a length in its header but
// nothing to play. With an end handler that rewinds and stops, as the
// window's does, the engine must come to rest: before, each rewind reached
// the end again at once and the end was reported over and over.
TEST_F(MpvSessionTest, ACutRecordingComesToRestWhetherPlayedOrNot) {
    const std::string whole = test::TestMedia::Read(Recording());
    const std::string cut = Media().Write("12110960.ASF", whole.substr(0, 3000));
    player->SetPlaybackEndedHandler([this] {
        ++ends;
        player->Seek(0);
        player->Stop();
    });
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "played" : "only opened");
        ends = 0;
        player->SetFileName(cut);
        ASSERT_GT(player->Duration(), 0);
        if (play)
            player->Play();
        RunFor(1000);
        EXPECT_LE(ends, play ? 1 : 0);
        const int endsBefore = ends;
        const std::size_t reportsBefore = positions.size();
        RunFor(1000);
        EXPECT_EQ(ends, endsBefore);
        EXPECT_EQ(positions.size(), reportsBefore);
    }
    player->SetFileName(Recording());
    EXPECT_TRUE(PlaysFrom(0));
}

TEST_F(MpvSessionTest, FileThatVanishesWhileOpenDoesNotStopTheNextOne) {
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        const std::string copy = Media().PathOf("12110950.ASF");
        std::filesystem::copy_file(Recording(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        player->SetVideoVisible(visible);
        player->SetFileName(copy);
        EXPECT_GT(player->Duration(), 0);
        RunFor(200);
        std::filesystem::remove(copy);
        player->Play();
        RunFor(500);
        player->Seek(2);
        RunFor(200);

        player->SetVideoVisible(true);
        player->SetFileName(Recording());
        EXPECT_TRUE(PlaysFrom(0));
    }
}

TEST_F(MpvSessionTest, FrameStepsShowTheNextAndThePreviousFrameAndStayPaused) {
    player->SetFileName(Recording());
    // The first picture is on screen once it can be grabbed.
    ASSERT_TRUE(RunUntil([&] { return player->GrabFrame().has_value(); }, 8000));
    positions.clear();
    player->StepFrame(true);
    ASSERT_TRUE(RunUntil([&] { return !positions.empty(); }, 8000));
    const double first = positions.back();
    EXPECT_GT(first, 0.0);
    player->StepFrame(true);
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 2; }, 8000));
    // One frame of a 25 frames-per-second video on, then back to the first.
    EXPECT_NEAR(positions.back() - first, 0.04, 0.01);
    player->StepFrame(false);
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 3; }, 8000));
    EXPECT_NEAR(positions.back(), first, 0.01);
    // Still paused: no further reports while time passes.
    EngineClock clock;
    ASSERT_TRUE(clock.Reach(1.0));
    EXPECT_EQ(positions.size(), 3u);
}

// Three steps back sent at once land where three sent one by one do: a
// step back is a seek, and one sent before the last had landed started
// from the same frame (three quick presses stepped back one frame).
TEST_F(MpvSessionTest, QuickStepsBackLandWhereSlowOnesDo) {
    ASSERT_TRUE(OpenAt(1.0));
    for (std::size_t i = 1; i <= 3; ++i) {
        player->StepFrame(false);
        ASSERT_TRUE(RunUntil([&] { return positions.size() >= i; }, 8000)) << "step " << i;
    }
    const double slow = positions.back();
    EXPECT_NEAR(slow, 1.0 - 3 * 0.04, 0.02);

    ASSERT_TRUE(OpenAt(1.0));
    player->StepFrame(false);
    player->StepFrame(false);
    player->StepFrame(false);
    EXPECT_TRUE(RunUntil(
        [&] { return !positions.empty() && std::abs(positions.back() - slow) < 0.001; }, 8000))
        << "three quick steps back ended at " << (positions.empty() ? -1 : positions.back())
        << ", three slow ones at " << slow;
    EXPECT_NEAR(EngineTime(), slow, 0.001);
}

// Played to its end, the engine rests paused on the first frame once the
// window's end handler has sought back there, even while the sound still
// plays out (the engine's own pause at the end waits for it): before, the
// picture played on from the start while the window showed 00:00.
TEST_F(MpvSessionTest, AtTheEndTheEngineRestsOnTheFirstFrame) {
    player->SetPlaybackEndedHandler([this] {
        ++ends;
        player->Seek(0);
    });
    player->SetFileName(Recording());
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return ends == 1; }, 15000)) << "the end never came";
    EngineClock clock;
    ASSERT_TRUE(clock.Reach(1.5));
    EXPECT_LT(EngineTime(), 0.05) << "the picture went on after the end";
    EXPECT_TRUE(EnginePaused());
    EXPECT_EQ(ends, 1);
    // Play: from the start.
    EXPECT_TRUE(PlaysFrom(0));
    EXPECT_LT(positions.front(), 0.5);
}

// Paused on the last frame (a seek or a step there is no end of playback),
// Play has nothing left to play: it plays from the start.
TEST_F(MpvSessionTest, PlayOnTheLastFramePlaysFromTheStart) {
    ASSERT_TRUE(OpenAt(kLength));
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 3; }, 8000))
        << "no playback: " << positions.size() << " reports, " << ends << " ends";
    EXPECT_LT(positions.front(), 0.5);
    EXPECT_EQ(ends, 0);
}

TEST_F(MpvSessionTest, TwiceTheSpeedPlaysAboutTwiceAsFarAsAnEngineAtNormalSpeed) {
    player->SetFileName(Recording());
    player->SetSpeed(2);
    EXPECT_EQ(player->Speed(), 2);
    EngineClock clock;
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return !positions.empty(); }, 8000));
    const double from = positions.back();
    EngineClock reference;
    ASSERT_TRUE(reference.Reach(0.8));
    // The reference played 0.8 s; at twice the speed about 1.6 s went by
    // here (wide margins: only the speed's effect is asserted, not timing).
    EXPECT_GT(positions.back() - from, 1.1);
}

TEST_F(MpvSessionTest, GrabbedFrameHasTheVideosOwnSize) {
    EXPECT_FALSE(player->GrabFrame()) << "nothing open, nothing to grab";
    player->SetFileName(Recording());
    std::optional<MoviePlayer::Frame> frame;
    ASSERT_TRUE(RunUntil([&] { return (frame = player->GrabFrame()).has_value(); }, 8000));
    EXPECT_EQ(frame->width, 640);
    EXPECT_EQ(frame->height, 480);
    EXPECT_GE(frame->stride, 640 * 4);
    EXPECT_EQ(frame->pixels.size(), static_cast<std::size_t>(frame->stride) * 480);
}

// A grabbed frame of a plain red, green or blue recording has the colour
// the screen shows: converted with the video's own matrix and range, as
// ffmpeg itself converts the same file (its picture of the first frame is
// the reference). Before, red came out as (248, 48, 0): the converter also
// mapped the video's primaries and transfer onto sRGB.
TEST(MpvSessionColours, AGrabbedFrameHasTheVideosOwnColours) {
    const char* const colours[] = {"red", "lime", "blue", "gray"};
    for (const char* colour : colours) {
        SCOPED_TRACE(colour);
        const std::string name = std::string(colour) + ".ASF";
        const std::string video =
            Media().Make(name, "wmv2", "", 1, std::string("color=c=") + colour);
        ASSERT_FALSE(video.empty());
        const std::string raw = Media().PathOf(std::string(colour) + ".rgb");
        const std::string decode = "ffmpeg -nostdin -v error -y -i '" + video +
                                   "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const std::string rgb = test::TestMedia::Read(raw);
        ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
        const std::size_t at = (240u * 640u + 320u) * 3u;

        MpvSession player(MpvSession::Options{"null", "null"});
        player.SetFileName(video);
        std::optional<MoviePlayer::Frame> frame;
        ASSERT_TRUE(RunUntil([&] { return (frame = player.GrabFrame()).has_value(); }, 8000));
        const unsigned char* pixel = frame->pixels.data() + 240 * frame->stride + 320 * 4;
        // Blue, green, red in the frame; red, green, blue in ffmpeg's.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[2 - channel], static_cast<unsigned char>(rgb[at + channel]), 3)
                << "channel " << channel;
    }
}

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
