/*
 * Tests OutputFile against the process's file-mode mask. Each test runs in a fresh folder made by
 * mkdtemp and starts from umask 022; TearDown puts the old mask back before removing the folder.
 * One test checks that a committed export gets 0666 less the mask in force. The other runs Open
 * thousands of times while a second thread keeps creating files, and checks that none of those
 * files got a mode other than the one umask 022 gives.
 */
#include "export/OutputFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vireo {
namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/vireo-output-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat info {};
        // A failed stat yields 07777, which no 0666 & ~mask can equal, so a missing file fails the
        // comparison.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 07777;
    }
    std::string dir_;
    mode_t oldMask_ = 022;
};

TEST_F(OutputFileTest, TheExportGetsTheUsualMode) {
    for (const mode_t mask : {022, 077, 002}) {
        ::umask(mask);
        OutputFile file(dir_ + "/track.gpx");
        ASSERT_EQ(file.Open(), "");
        file.Stream() << "<gpx/>\n";
        ASSERT_EQ(file.Commit(), "");
        // With mask 077, for example, 0666 & ~077 is 0600.
        EXPECT_EQ(ModeOf(dir_ + "/track.gpx"), 0666 & ~mask) << std::oct << mask;
    }
}

// The window exports on a thread of its own while others make files: the
// mode mask of the process must never change meanwhile, not even for a moment.
TEST_F(OutputFileTest, OpeningLeavesTheProcesssMaskAlone) {
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, made{0};
    std::thread other([&] {
        for (int i = 0; !done; ++i) {
            const std::string path = dir_ + "/other-" + std::to_string(i % 64);
            ::unlink(path.c_str());
            const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            ++made;
            struct stat info {};
            if (::fstat(fd, &info) != 0 || (info.st_mode & 0777) != 0644)
                ++wrong;
            ::close(fd);
        }
    });
    for (int i = 0; i < 4000; ++i) {
        OutputFile file(dir_ + "/export.csv");
        ASSERT_EQ(file.Open(), "");
    } // each removes its temporary file again
    done = true;
    other.join();
    // Unless enough files were made while the opens ran, a zero count of wrong modes would prove
    // nothing.
    EXPECT_GT(made.load(), 100);
    EXPECT_EQ(wrong.load(), 0) << "files made with the wrong mode, of " << made.load();
}

} // namespace
} // namespace vireo
