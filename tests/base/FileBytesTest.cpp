// Whole files in and out: what a reader refuses, and that a failed write
// leaves the old file and no temporary one.
#include "base/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vireo;

namespace {

// Each test works in its own folder made by mkdtemp from the pattern, so folder listings start
// empty and no test sees another's files.
class FileBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vireo-filebytes-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Write permission is restored first because one test leaves the folder at 0500, and
    // remove_all could not delete entries inside a folder that refuses writes.
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }
    std::string Put(const std::string& name, const std::string& bytes) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The names are sorted because directory_iterator yields entries in no set order, and the
    // tests compare them against fixed vectors.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir_;
};

TEST_F(FileBytesTest, ReadsARegularFileUpToItsCapAndNothingElse) {
    const std::string file = Put("file", "12345");
    ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    fs::create_symlink(file, dir_ + "/link");
    struct Case {
        std::string path;
        std::size_t cap;
        Links links;
        int error;
        std::string bytes;
    };
    // Each row gives the path, the cap in bytes, the link policy, the error number ReadWholeFile
    // should return (0 on success) and the bytes it should leave. The five-byte file read with a
    // cap of 4 gives EFBIG, a link under Links::Refuse gives ELOOP, and a FIFO or a folder gives
    // EINVAL.
    const Case cases[] = {
        {file, 5, Links::Refuse, 0, "12345"},
        {file, 4, Links::Refuse, EFBIG, ""},
        {dir_ + "/link", 5, Links::Follow, 0, "12345"},
        {dir_ + "/link", 5, Links::Refuse, ELOOP, ""},
        // A FIFO without a writer would hold a plain open for ever.
        {dir_ + "/fifo", 5, Links::Follow, EINVAL, ""},
        {dir_, 5, Links::Follow, EINVAL, ""},
        {dir_ + "/none", 5, Links::Follow, ENOENT, ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" checks that a refused read empties the output instead of leaving
        // earlier bytes in it.
        std::string bytes = "old";
        EXPECT_EQ(ReadWholeFile(c.path, c.cap, bytes, c.links), c.error) << c.path << " " << c.cap;
        EXPECT_EQ(bytes, c.bytes) << c.path;
    }
}

TEST_F(FileBytesTest, AWriteReplacesTheFileWithTheModeAskedOrAPrivateOne) {
    const std::string path = Put("settings", "old");
    WriteOptions shared;
    shared.Mode = 0640;
    ASSERT_EQ(WriteThroughTemporary(path, "new", shared), 0);
    std::string bytes;
    mode_t mode = 0;
    ASSERT_EQ(ReadWholeFile(path, 100, bytes, Links::Follow, &mode), 0);
    EXPECT_EQ(bytes, "new");
    EXPECT_EQ(mode, 0640u);
    // Without options the new file is expected to be private (0600), even though the file it
    // replaces was 0640.
    ASSERT_EQ(WriteThroughTemporary(path, "newer"), 0);
    ASSERT_EQ(ReadWholeFile(path, 100, bytes, Links::Follow, &mode), 0);
    EXPECT_EQ(mode, 0600u);
    // Only the target remains, so the temporary file was renamed into place each time.
    EXPECT_EQ(Names(), std::vector<std::string>{"settings"});
}

TEST_F(FileBytesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    const std::string path = Put("page", "old");
    // Refused at the end: the written file is not renamed over the old one.
    WriteOptions refused;
    // The Finish hook takes a value it ignores here and vetoes the commit by returning false.
    // WriteThroughTemporary is expected to report the errno the hook set.
    refused.Finish = [](int) {
        errno = EIO;
        return false;
    };
    EXPECT_EQ(WriteThroughTemporary(path, "new", refused), EIO);
    // The target is a folder: the rename fails after the write.
    fs::create_directory(dir_ + "/folder");
    EXPECT_NE(WriteThroughTemporary(dir_ + "/folder", "new"), 0);
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(path, 100, bytes), 0);
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "page"}));
    if (::geteuid() != 0) { // root writes anywhere
        ::chmod(dir_.c_str(), 0500);
        // With the folder read-only, no temporary file can be made beside the target, so the write
        // fails before it touches the old file.
        EXPECT_EQ(WriteThroughTemporary(path, "new"), EACCES);
    }
}

TEST_F(FileBytesTest, ATemporaryFileNotCommittedIsGone) {
    std::string name;
    {
        // Leaving this scope without a commit is expected to remove the half-written file, which
        // leaves the folder empty again.
        TemporaryFile file;
        ASSERT_EQ(file.Open(dir_ + "/out", dir_ + "/.out.XXXXXX"), 0);
        name = file.Name();
        EXPECT_EQ(file.Write("half"), 0);
        EXPECT_TRUE(fs::exists(name));
    }
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(Names().empty());
}

TEST(Utf8, SequencesAsTheStandardHasThem) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xc3\xa9t\xc3\xa9", true},
        {"\xf0\x9f\x9a\x97", true},  // U+1F697
        {"\xc0\xaf", false},         // overlong '/'
        {"\xe0\x80\xaf", false},     // overlong '/'
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"\xc3", false},             // cut short
        {"\xe9t\xe9", false},        // Latin-1
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUtf8(c.bytes), c.valid) << c.bytes;
    std::string out;
    // These are code points of one, two, three and four UTF-8 bytes, so each sequence length is
    // appended once.
    for (const char32_t point : {U'a', U'\u00e9', U'\u20ac', U'\U0001F697'})
        AppendUtf8(out, point);
    EXPECT_EQ(out, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x97");
}

} // namespace
