#pragma once
// Helpers for tests that need side logs: sentences with their NMEA checksum
// and small logs written to temporary files.

#include "track/NmeaChecksum.h"
#include "track/SideLogWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vireo::test {

// "$" + body + "*" + the checksum in upper-case hexadecimal.
inline std::string Sentence(std::string_view body) {
    return NmeaSentence(body);
}

// A GPRMC sentence for second `s` of a drive, position moving with s.
inline std::string MovingRmc(int s) {
    RmcFields fix;
    fix.SecondOfDay = 9 * 3600 + s;
    fix.Latitude = "2502." + std::to_string(1000 + s % 9000);
    fix.Longitude = "12130." + std::to_string(2000 + s % 7000);
    fix.Knots = std::to_string(10 + s % 40) + ".0";
    fix.Course = std::to_string(s % 360) + ".0";
    return RmcSentence(fix);
}

// A file in the test's temporary folder holding exactly `bytes`; removed
// again when the test ends. The name carries the test's name and the process
// id, since ctest runs the tests of this program in parallel processes.
class TempLog {
public:
    explicit TempLog(std::string_view bytes) : path_(UniquePath()) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempLog() { std::remove(path_.c_str()); }
    TempLog(const TempLog&) = delete;
    TempLog& operator=(const TempLog&) = delete;

    const std::string& Path() const { return path_; }

private:
    static std::string UniquePath() {
        static int serial = 0;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "log";
        for (char& c : name)
            if (c == '/')
                c = '_';
        return ::testing::TempDir() + "vireo-" + name + "-" + std::to_string(::getpid()) + "-" +
               std::to_string(++serial) + ".txt";
    }

    std::string path_;
};

} // namespace vireo::test
