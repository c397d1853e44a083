#include "SideLogText.h"

#include "track/GSensorEvents.h"
#include "track/Hex2Dec.h"
#include "track/LogReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

// A store after a load whose $GS records are `seconds`, one text triple per
// second with its values beside it, as the reader leaves them; the slots
// past them keep the reset's "0".
std::unique_ptr<TrackStore> StoreWith(const std::vector<std::vector<std::string>>& seconds) {
    auto store = std::make_unique<TrackStore>();
    store->ResetForLoad();
    for (std::size_t s = 0; s < seconds.size(); ++s) {
        const int slot = static_cast<int>(s);
        store->GsX[slot] = seconds[s][0];
        store->GsY[slot] = seconds[s][1];
        store->GsZ[slot] = seconds[s][2];
        store->GSensor[slot] = {Hex2Dec(seconds[s][0]), Hex2Dec(seconds[s][1]),
                                Hex2Dec(seconds[s][2])};
    }
    store->GsCount = static_cast<std::int16_t>(seconds.size());
    return store;
}

using Second = std::vector<std::string>;
const Second kRest = {"00", "00", "40"}; // 0, 0, 0.9984 g

struct EventCase {
    const char* what;
    std::vector<Second> seconds;
    double threshold;
    std::vector<int> events;
};

TEST(GSensorEventsTest, EventSeconds) {
    // 0x40 = 64 steps, 0x60 = 96 (+32 steps = 0.4992 g), 0x61 = 97 (+33 =
    // 0.5148 g), 0x70 = 112 (+48 = 0.7488 g).
    const EventCase cases[] = {
        {"jumps at known seconds, back down counts too",
         {kRest,
          kRest,
          kRest,
          {"00", "00", "70"},
          kRest,
          kRest,
          kRest,
          {"30", "00", "40"},
          {"30", "00", "40"},
          kRest},
         DefaultEventG,
         {3, 7, 9}},
        {"a run of passing seconds is one event at its first",
         {kRest, {"00", "00", "70"}, kRest, {"00", "00", "70"}, kRest, kRest, {"00", "70", "40"}},
         DefaultEventG,
         {1, 6}},
        {"noise just under the threshold",
         {kRest,
          {"00", "00", "60"},
          kRest,
          {"00", "00", "60"},
          {"20", "E0", "60"},
          {"00", "00", "40"}},
         DefaultEventG,
         {}},
        {"one step over the threshold", {kRest, {"00", "00", "61"}}, DefaultEventG, {1}},
        {"exactly at the threshold", {kRest, kRest, {"00", "00", "60"}}, 32 * 0.0156, {2}},
        {"one step under a threshold", {kRest, kRest, {"00", "00", "5F"}}, 32 * 0.0156, {}},
        // C0 = -64 steps, F0 = -16; 7F = +127 to 80 = -128 is the largest drop.
        {"negative values and changes",
         {{"C0", "00", "40"},
          {"F0", "00", "40"},
          {"F0", "00", "40"},
          {"F0", "7F", "40"},
          {"F0", "7F", "40"},
          {"F0", "80", "40"}},
         DefaultEventG,
         {1, 3, 5}},
        // Any character that is not a hex digit repeats the digit before it
        // ("ZZ" reads 0, "4Z" reads 0x44): a defined value, no error.
        {"hostile hex reads as Hex2Dec reads it",
         {kRest, {"ZZ", "ZZ", "ZZ"}, {"ZZ", "ZZ", "ZZ"}, {"00", "00", "4Z"}, {"00", "00", "4Z"}},
         DefaultEventG,
         {1, 3}},
        // A long text is not what the reader stores, but reads defined:
        // "1FF" is -257 steps, about -4 g.
        {"an overlong field", {kRest, {"1FF", "00", "40"}}, DefaultEventG, {1}},
        {"a threshold that is no number above 0 is the default",
         {kRest, {"00", "00", "60"}, {"00", "00", "70"}, kRest},
         -1.0,
         {3}},
        {"one second has no second before it", {{"7F", "7F", "7F"}}, DefaultEventG, {}},
        {"no G-sensor records", {}, DefaultEventG, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto store = StoreWith(c.seconds);
        EXPECT_EQ(GSensorEventSeconds(GSensorSeconds(*store), c.threshold), c.events);
        EXPECT_EQ(GSensorEvents(*store, LastSlot, c.threshold).Seconds(), c.events);
    }
}

TEST(GSensorEventsTest, NothingPastTheRecordsOrTheVideo) {
    // Three records for a longer video: the cleared slot 3 ("0") after the
    // last record's 0.9984 g would look like a drop, but it is not data.
    const auto store = StoreWith({kRest, {"00", "00", "70"}, kRest});
    const GSensorEvents events(*store, 10);
    EXPECT_EQ(events.Seconds(), std::vector<int>{1});
    EXPECT_EQ(events.ValuesAt(3), std::nullopt);
    EXPECT_EQ(events.ValuesAt(-1), std::nullopt);
    EXPECT_EQ(events.NextAfter(1), std::nullopt);

    // A log longer than the video: its events past the video's end go.
    const auto longer = StoreWith({kRest, {"00", "00", "70"}, kRest, kRest, {"00", "00", "70"}});
    EXPECT_EQ(GSensorEvents(*longer, 3).Seconds(), std::vector<int>{1});
    EXPECT_EQ(GSensorEvents(*longer, 4).Seconds(), (std::vector<int>{1, 4}));
}

TEST(GSensorEventsTest, ValuesAndStepsForTheBar) {
    const auto store = StoreWith({kRest,
                                  {"30", "00", "40"},
                                  kRest,
                                  kRest,
                                  {"00", "C0", "40"},
                                  kRest,
                                  kRest,
                                  kRest,
                                  {"00", "00", "70"}});
    const GSensorEvents events(*store, 8);
    ASSERT_EQ(events.Seconds(), (std::vector<int>{1, 4, 8}));

    const std::optional<GSensorValues> at4 = events.ValuesAt(4);
    ASSERT_TRUE(at4);
    EXPECT_DOUBLE_EQ(at4->X, 0.0);
    EXPECT_DOUBLE_EQ(at4->Y, -0.9984);
    EXPECT_DOUBLE_EQ(at4->Z, 0.9984);
    EXPECT_EQ(GSensorEventTip(*at4), "G-sensor event\nX 0 g, Y -0.9984 g, Z 0.9984 g");
    EXPECT_EQ(GSensorEventTip(*events.ValuesAt(1), ','),
              "G-sensor event\nX 0,7488 g, Y 0 g, Z 0,9984 g");

    const std::optional<int> none;
    const struct {
        int second;
        std::optional<int> next, previous;
    } steps[] = {{-5, 1, none}, {0, 1, none}, {1, 4, none}, {2, 4, 1},
                 {4, 8, 1},     {7, 8, 4},    {8, none, 4}, {100, none, 8}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.second);
        EXPECT_EQ(events.NextAfter(step.second), step.next);
        EXPECT_EQ(events.PreviousBefore(step.second), step.previous);
    }
    EXPECT_EQ(GSensorEvents().NextAfter(0), none);
}

TEST(GSensorEventsTest, FromASideLogWithDamagedLines) {
    // As the reader stores them: two characters per axis from fixed columns,
    // so an overlong field is cut, a short line gives empty texts (0), and
    // hex that is no hex reads as Hex2Dec reads it.
    std::string log;
    const char* gs[] = {"$GS,0000000,000040,00",
                        "$GS,0000001,000040,00",
                        "$GS,0000002,00007F7F7F7F7F7F7F,00",
                        "$GS,0000003,000070,00",
                        "$GS,12",
                        "$GS,0000005,ZZZZZZ,00",
                        "$GS,0000006,000040,00"};
    for (int s = 0; s < 7; ++s)
        log += test::MovingRmc(s) + "\r\n" + gs[s] + "\r\n";
    auto store = std::make_unique<TrackStore>();
    store->ResetForLoad();
    LogReader reader;
    ASSERT_TRUE(reader.ReadBytes(log, 10, *store).Readable);
    ASSERT_EQ(store->GsCount, 7);
    // 2: 0x7F after 0x40; 3: 0x70 is 15 steps under 0x7F; 4: 0 after 0x70;
    // 5: still 0; 6: back up to 0x40.
    EXPECT_EQ(GSensorEvents(*store, 10).Seconds(), (std::vector<int>{2, 4, 6}));
}

TEST(GSensorEventsTest, ALogWithoutGpsKeepsNoGSensorRecords) {
    // The reader stores nothing from a log without $GPRMC, G lines included.
    auto store = std::make_unique<TrackStore>();
    store->ResetForLoad();
    LogReader reader;
    reader.ReadBytes("$GS,0000000,000040,00\r\n$GS,0000001,7F7F7F,00\r\n", 10, *store);
    const GSensorEvents events(*store, 10);
    EXPECT_TRUE(events.Seconds().empty());
    EXPECT_EQ(events.ValuesAt(0), std::nullopt);
}

} // namespace
} // namespace vireo

namespace vireo {
namespace {

// The demo's side logs as make-demo writes them carry the potholes of the
// synthetic drive as G-sensor events, at known seconds of each recording
// (sharp corners of the route may add more).
TEST(GSensorEventsTest, DemoLogsCarryThePotholes) {
    const struct {
        const char* args;
        int pothole;
    } logs[] = {
        {"90 0 093000 111226", 25},
        {"75 120 093200 111226", 30},
    };
    for (const auto& log : logs) {
        SCOPED_TRACE(log.args);
        const std::string command = std::string(VIREO_DEMO_LOG) + " " + log.args;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            bytes.append(buffer, n);
        ASSERT_EQ(::pclose(pipe), 0);
        auto store = std::make_unique<TrackStore>();
        store->ResetForLoad();
        LogReader reader;
        ASSERT_TRUE(reader.ReadBytes(bytes, 90, *store).Readable);
        EXPECT_THAT(GSensorEvents(*store, 90).Seconds(), ::testing::Contains(log.pothole));
    }
}

} // namespace
} // namespace vireo
