// The drive's other lines: a side log is read once while it stays as it
// was, and again once it changed.
#include "track/DriveLines.h"
#include "track/SideLogWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

std::string Log(const char* latitude, int seconds) {
    SideLogWriter log;
    for (int s = 0; s < seconds; ++s) {
        RmcFields fix;
        fix.SecondOfDay = 9 * 3600 + s;
        fix.Latitude = latitude;
        fix.Longitude = "12130." + std::to_string(1000 + s);
        log.Rmc(fix);
    }
    return log.Text();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the file's time of last change, so a rewrite of the same size can
// look unchanged (or not) whatever the clock's resolution.
void Touch(const std::string& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DriveLines, ASideLogIsReadOnceWhileItStaysAsItWas) {
    const std::string path =
        ::testing::TempDir() + "vireo-drive-lines-" + std::to_string(::getpid()) + ".txt";
    Write(path, Log("2501.5000", 3));
    Touch(path, 1000);
    DriveLines lines;
    ASSERT_EQ(lines.Line(path, 3).size(), 3u);
    EXPECT_NEAR(lines.Line(path, 3)[2].Place.lon, 121.0 + 30.1002 / 60.0, 1e-9);
    EXPECT_EQ(lines.Reads(), 1);

    // Rewritten with the same size and time: what was kept is shown.
    Write(path, Log("2511.5000", 3));
    Touch(path, 1000);
    EXPECT_DOUBLE_EQ(lines.Line(path, 3)[0].Place.lat, 25.0 + 1.5 / 60.0);
    EXPECT_EQ(lines.Reads(), 1);
    // Its time changed: read again.
    Touch(path, 2000);
    EXPECT_DOUBLE_EQ(lines.Line(path, 3)[0].Place.lat, 25.0 + 11.5 / 60.0);
    EXPECT_EQ(lines.Reads(), 2);
    // Cut short (a size of its own): read again, fewer places.
    Write(path, Log("2511.5000", 2));
    Touch(path, 2000);
    EXPECT_EQ(lines.Line(path, 3).size(), 2u);
    EXPECT_EQ(lines.Reads(), 3);
    // Gone: no line, and nothing kept of it.
    std::filesystem::remove(path);
    EXPECT_TRUE(lines.Line(path, 3).empty());
    EXPECT_TRUE(lines.Line(path, 3).empty());
    EXPECT_EQ(lines.Reads(), 5);
}

} // namespace
} // namespace vireo
