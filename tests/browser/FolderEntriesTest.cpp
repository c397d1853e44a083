/*
 * Checks the folder-name helpers on raw byte names. Names round-trip through an escaped text form,
 * are shown with bytes that are not UTF-8 read as Latin-1, and folder paths are normalized. A real
 * temporary folder, made with mkdir, file writes and a symlink, is listed by its bytes.
 */
#include "browser/FolderEntries.h"

#include "BrowserTestFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vireo {
namespace {

using test::TempFolder;
using Names = std::vector<std::string>;

// The list mixes valid UTF-8, several kinds of invalid sequence and a cut-off one, and then every
// single nonzero byte; each must come back unchanged from EscapedText followed by NameBytes.
TEST(FolderEntries, EveryByteNameComesBackExactlyFromItsText) {
    std::vector<std::string> names = {"12110930.ASF",     "\xe9t\xe9",     "caf\xc3\xa9",
                                      "\xf0\x9f\x9a\x97", "\xed\xa0\x80x", "\xc0\xaf",
                                      "\xf4\x90\x80\x80", "a\xc3"};
    // Starts at 1 because a file name cannot hold a zero byte.
    for (int b = 1; b < 256; ++b)
        names.push_back(std::string(1, static_cast<char>(b)) + "x");
    for (const std::string& name : names)
        EXPECT_EQ(NameBytes(EscapedText(name)), name);
    // Valid UTF-8 is plain text, so names typed or pasted by the user match.
    EXPECT_EQ(EscapedText("caf\xc3\xa9"), u"caf\u00e9");
    EXPECT_EQ(EscapedText("\xf0\x9f\x9a\x97"), u"\U0001F697");
    // A byte outside valid UTF-8 becomes its own unit 0xDC00 plus the byte, so 0xE9 becomes
    // 0xDCE9, and NameBytes can restore it exactly.
    EXPECT_EQ(EscapedText("\xe9t\xe9"), u"\xdce9t\xdce9");
}

TEST(FolderEntries, ReadableNamesTakeBytesThatAreNotUtf8AsLatin1) {
    EXPECT_EQ(ReadableName("\xe9t\xe9"), "\xc3\xa9t\xc3\xa9"); // "été"
    EXPECT_EQ(ReadableName("caf\xc3\xa9"), "caf\xc3\xa9");
    // A lone 0xC3 is no complete UTF-8 sequence, so it is read as Latin-1 and written out as the
    // two bytes C3 83.
    EXPECT_EQ(ReadableName("a\xc3"), "a\xc3\x83");
    EXPECT_EQ(ReadableName("12110930.ASF"), "12110930.ASF");
}

TEST(FolderEntries, CleanFolderPaths) {
    EXPECT_EQ(CleanFolderPath("/"), "/");
    // Empty parts and "." are dropped, ".." removes the part before it ("a/.." here), and the
    // trailing slash goes.
    EXPECT_EQ(CleanFolderPath("//card/./DCIM//a/../b/"), "/card/DCIM/b");
    // ".." at the root stays at the root.
    EXPECT_EQ(CleanFolderPath("/.."), "/");
    EXPECT_EQ(CleanFolderPath("/m\xe9/x"), "/m\xe9/x");
    // A relative path is resolved from the current folder.
    EXPECT_EQ(CleanFolderPath("sub"), CleanFolderPath(CurrentFolder() + "/sub"));
}

TEST(FolderEntries, AFolderNamedInAnotherCodePageIsListedByItsBytes) {
    TempFolder root;
    ASSERT_FALSE(root.Path().empty());
    const std::string folder = root.Path() + "/\xe9t\xe9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root.Path() + "/.hidden").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root.Path() + "/Zed").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root.Path() + "/alpha").c_str(), 0755), 0);
    // The hidden folder is left out, and the order ignores case ("alpha" before "Zed"), with the
    // non-UTF-8 name last.
    EXPECT_EQ(Subfolders(root.Path()), (Names{"alpha", "Zed", "\xe9t\xe9"}));
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_FALSE(IsFolder(root.Path() + "/\xe9t\xe9x"));

    root.Write("\xe9t\xe9/12110931.asf", "");
    root.Write("\xe9t\xe9/12110930.ASF", "");
    root.Write("\xe9t\xe9/r\xe9sum\xe9.ASF", "");
    root.Write("\xe9t\xe9/12110930.txt", "");
    ASSERT_EQ(::mkdir((folder + "/folder.asf").c_str(), 0755), 0);
    std::filesystem::create_symlink(folder + "/12110930.ASF", folder + "/12110932.ASF");
    // The suffix match ignores case, the folder named like a recording is skipped, a symlink to a
    // file is listed, and the .txt file is not.
    EXPECT_EQ(FilesEndingWith(folder, ".asf"),
              (Names{"12110930.ASF", "12110931.asf", "12110932.ASF", "r\xe9sum\xe9.ASF"}));
    // An empty suffix takes all five files but still not the folder.
    EXPECT_EQ(FilesEndingWith(folder, "").size(), 5u);
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(FilesEndingWith(root.Path() + "/missing", ".asf").empty());
}

} // namespace
} // namespace vireo
