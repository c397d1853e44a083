// The fake player that tests of the recording list and the playback
// controls drive: it must keep the call order (the loader writes settings
// before the file name) and raise events only when the test says so.
#include "playback/FakeMoviePlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

TEST(FakeMoviePlayer, LogsCallsInOrderAndRaisesEventsOnlyWhenTold) {
    FakeMoviePlayer fake;
    fake.lengths["/rec/12110930.ASF"] = 185.4;
    std::vector<double> positions;
    int ends = 0;
    MoviePlayer& player = fake;
    player.SetPositionChangedHandler(
        [&](double position, const std::string&) { positions.push_back(position); });
    player.SetPlaybackEndedHandler([&] { ++ends; });

    player.SetSetting(35, 0);
    player.SetSetting(13, 1);
    player.SetFileName("/rec/12110930.ASF");
    EXPECT_DOUBLE_EQ(player.Duration(), 185.4);
    player.Play();
    player.Seek(42.5);
    player.SetFileName("/rec/missing.ASF");
    EXPECT_EQ(player.Duration(), 0);

    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Setting 35=0", "Setting 13=1",
                                                    "FileName /rec/12110930.ASF", "Play",
                                                    "Seek 42.5", "FileName /rec/missing.ASF"}));
    EXPECT_EQ(player.Setting(13), 1);
    EXPECT_EQ(player.Setting(2), std::nullopt);
    EXPECT_TRUE(positions.empty());
    fake.SendPositionChanged(3.2);
    fake.SendPlaybackEnded();
    EXPECT_EQ(positions, std::vector<double>{3.2});
    EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace vireo
