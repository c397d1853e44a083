// The side-log writer the demo, the tests and the benchmarks use: what it
// writes is what the recorder writes, so the reader takes it back as given.
#include "track/SideLogWriter.h"
#include "track/LogReader.h"
#include "track/TrackStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace vireo {
namespace {

TEST(SideLogWriter, LinesAsTheRecorderWritesThem) {
    RmcFields fix;
    fix.SecondOfDay = 23 * 3600 + 59 * 60 + 58;
    fix.Latitude = "3351.9086";
    fix.LatitudeHemisphere = "S";
    fix.Longitude = "15112.5940";
    fix.Knots = "12.5";
    fix.Course = "87.0";
    const std::string text = SideLogWriter().Rmc(fix).GSensor(42, 0x0A, -2, 0x1F0).Event().Text();
    // The checksum is the XOR of the bytes between $ and *, worked by hand.
    EXPECT_EQ(text, "$GPRMC,235958.000,A,3351.9086,S,15112.5940,E,12.5,87.0,111226,,,A*70\r\n"
                    "$GS,0000042,0AFEF0,00\r\n"
                    "$AE,0000,0000\r\n");
    fix.Clock = "0930";
    EXPECT_EQ(RmcSentence(fix).substr(0, 17), "$GPRMC,0930.000,A");
    EXPECT_EQ(DegreesMinutes(25.0339, 2), "2502.0340");
    EXPECT_EQ(DegreesMinutes(121.5, 3), "12130.0000");
}

TEST(SideLogWriter, TheReaderTakesBackWhatItWrote) {
    SideLogWriter log;
    for (int s = 0; s < 3; ++s) {
        RmcFields fix;
        fix.SecondOfDay = 9 * 3600 + 30 * 60 + s;
        fix.Latitude = "2502.1234";
        fix.Longitude = "12130.5678";
        fix.Knots = "10.0";
        fix.Course = "90.0";
        log.Rmc(fix).GSensor(s, 10 + s, 11, 12);
    }
    auto store = std::make_unique<TrackStore>();
    store->ResetForLoad();
    LogReader reader;
    reader.ReadBytes(log.Text(), 2, *store);
    EXPECT_DOUBLE_EQ(store->Position[2].lat, 25.0 + 2.1234 / 60.0);
    EXPECT_DOUBLE_EQ(store->Position[2].lon, 121.0 + 30.5678 / 60.0);
    EXPECT_EQ(store->SpeedKmh[2], 18.0); // 18.52 km/h, kept in whole km/h
    EXPECT_EQ(store->GSensor[2], (GSensorSample{12, 11, 12}));
}

} // namespace
} // namespace vireo
