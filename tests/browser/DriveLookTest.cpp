/*
 * Tests how VideoLooksWhole judges whether an ASF video holds the bytes its header declares, and
 * how LookAtDrive goes through a drive's recordings in timeline order, giving each a whole flag
 * and event seconds read from its side log. Asf builds a file start with a chosen declared size
 * and real length, and SideLog builds GPS and G-sensor lines. Each test writes these into a fresh
 * temporary folder that TearDown removes.
 */
#include "browser/DriveLook.h"

#include "track/NmeaChecksum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vireo {
namespace {

namespace fs = std::filesystem;

// The start of an ASF file: its header object holding a file properties
// object that gives the file's size, padded with zeros to `bytes`.
std::string Asf(std::uint64_t declared, std::size_t bytes) {
    const unsigned char header[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    const unsigned char properties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    const auto le64 = [](std::uint64_t v) {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    // 24 bytes of identifier and size plus an 80-byte body: 16 filler bytes, the declared size,
    // then 56 zeros.
    const std::uint64_t propertiesBytes = 24 + 80;
    std::string file(reinterpret_cast<const char*>(header), 16);
    // The header object's size counts its own 30 bytes (identifier, size and the six bytes that
    // follow) plus the properties object inside.
    file += le64(30 + propertiesBytes) + std::string("\x01\x00\x00\x00\x01\x02", 6);
    file += std::string(reinterpret_cast<const char*>(properties), 16) + le64(propertiesBytes);
    // The declared size sits 30+24+16=70 bytes into the file, so Asf(4000, 60) cuts the file
    // before it.
    file += std::string(16, '\x11') + le64(declared) + std::string(56, '\0');
    // resize pads with zeros or truncates; any length below 30+104=134 cuts into the header.
    file.resize(bytes, '\0');
    return file;
}

// A side log of `seconds` seconds with GPS and G-sensor records; X jumps by
// 0.84 g at each second of `jolts` (and stays there).
std::string SideLog(int seconds, std::initializer_list<int> jolts) {
    std::string log;
    bool up = false;
    for (int s = 0; s < seconds; ++s) {
        // up toggles at each listed second, so with {3, 6} the X field reads 40 for seconds 3 to 5
        // and 0A elsewhere.
        for (const int jolt : jolts)
            up = up != (s == jolt);
        char body[160];
        // The latitude minutes end in the second, giving each fix its own position; the time field
        // runs from 093000 onward.
        std::snprintf(body, sizeof body,
                      "GPRMC,0930%02d.000,A,2500.%04d,N,12130.5678,E,20.0,90.0,111226,,,A", s, s);
        log += NmeaSentence(body) + "\r\n";
        log += std::string("$GS,0000000,") + (up ? "40" : "0A") + "0BF0,00\r\n";
    }
    return log;
}

class DriveLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vireo-look-XXXXXX").string();
        // A failure here ends the test before its body runs.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder_;
};

TEST_F(DriveLookTest, AVideoMissingEmptyOrCutShortIsNotWhole) {
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
    };
    // Every case rewrites the same file; Asf(0, 4000) shows that a declared size of zero passes as
    // whole.
    const Case cases[] = {
        {"as long as its header says", Asf(4000, 4000), true},
        {"longer (its size unknown to the header)", Asf(0, 4000), true},
        {"cut short", Asf(4000, 2500), false},
        {"cut inside its header", Asf(4000, 60), false},
        {"empty", "", false},
        {"not ASF: the player decides", std::string(3000, 'x'), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoLooksWhole(Write("12110930.ASF", c.bytes)), c.whole) << c.what;
    EXPECT_FALSE(VideoLooksWhole((folder_ / "12110999.ASF").string())) << "missing";
}

TEST_F(DriveLookTest, ADrivesRecordingsAreLookedAtInOrder) {
    Write("12110930.ASF", Asf(4000, 4000));
    Write("12110930.txt", SideLog(10, {}));
    Write("12110931.ASF", Asf(4000, 4000)); // no side log
    Write("12110933.ASF", Asf(4000, 1000)); // cut short
    Write("12110933.txt", SideLog(10, {3, 6}));
    Write("12110934.ASF", Asf(4000, 4000));
    Write("12110934.txt", SideLog(10, {2, 5}));
    // What is looked at comes from the timeline's names, not the folder: 12110932 has no file yet
    // still takes its slot.
    const DriveTimeline drive({{"12110930.ASF", 10, true},
                               {"12110931.ASF", 10, true},
                               {"12110932.ASF", 10, true}, // gone
                               {"12110933.ASF", 10, true},
                               {"12110934.ASF", 8, true}});
    std::atomic<bool> cancelled = false;
    const auto looks = LookAtDrive(folder_.string(), drive, 0.5, cancelled);
    // 12110934 keeps events {2, 5} although the timeline lists 8 s against its 10 s log; 12110933
    // is cut short yet its events are still read.
    const std::vector<RecordingLook> expected{
        {true, {}}, {true, {}}, {false, {}}, {false, {3, 6}}, {true, {2, 5}},
    };
    EXPECT_EQ(looks, expected);

    // Once cancelled is set, the result is one default RecordingLook per recording.
    cancelled = true;
    EXPECT_EQ(LookAtDrive(folder_.string(), drive, 0.5, cancelled), std::vector<RecordingLook>(5));
}

} // namespace
} // namespace vireo
