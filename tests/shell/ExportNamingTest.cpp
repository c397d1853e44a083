// The export dialog's start folder and names.
#include "shell/ExportNaming.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vireo {
namespace {

TEST(ExportNaming, ARecordingOffersItsNameADriveItsFirstAndLast) {
    EXPECT_EQ(ExportFileName("12110930.ASF", "12110930.ASF", "gpx"), "12110930.gpx");
    EXPECT_EQ(ExportFileName("12110930.ASF", "12110934.ASF", "gpx"), "12110930-12110934.gpx");
    EXPECT_EQ(ExportFileName("12110930.asf", "12110931.asf", "kml"), "12110930-12110931.kml");
}

TEST(ExportNaming, TheTypesExtensionGoesOnANameWithoutOne) {
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"/home/a/drive", "/home/a/drive.gpx"},
        {"/home/a/drive.gpx", "/home/a/drive.gpx"},
        {"/home/a/drive.kml", "/home/a/drive.kml"}, // the user's own choice stays
        {"/home/a/drive.", "/home/a/drive.gpx"},
        {"/home/a/.hidden", "/home/a/.hidden.gpx"},
        {"/home/a.b/drive", "/home/a.b/drive.gpx"}, // a dot in the folder is no extension
        {"drive", "drive.gpx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.typed, "gpx"), c.written) << c.typed;
}

TEST(ExportNaming, TheDialogOpensInAFolderOfTheUsersNeverTheRecordings) {
    // The real paths of the folders there are: a link to the card is the card.
    const std::map<std::string, std::string> real = {
        {"/home/a", "/home/a"},
        {"/home/a/Documents", "/home/a/Documents"},
        {"/home/a/exports", "/home/a/exports"},
        {"/media/card", "/media/card"},
        {"/media/card/", "/media/card"},
        {"/home/a/card", "/media/card"},
        {"/home/b", "/media/card"},
    };
    const auto folderAt = [&](const std::string& path) {
        const auto at = real.find(path);
        return at == real.end() ? std::string() : at->second;
    };
    struct Case {
        std::vector<std::string> candidates;
        const char* recordings;
        const char* start;
    };
    const Case cases[] = {
        // The folder last exported to first, then documents, then home.
        {{"/home/a/exports", "/home/a/Documents", "/home/a"}, "/media/card", "/home/a/exports"},
        {{"", "/home/a/Documents", "/home/a"}, "/media/card", "/home/a/Documents"},
        // No documents folder (it is only named): home, not the working folder.
        {{"", "/home/a/Documents2", "/home/a"}, "/media/card", "/home/a"},
        // A folder last exported to that is gone.
        {{"/home/a/gone", "/home/a/Documents", "/home/a"}, "/media/card", "/home/a/Documents"},
        // The recordings' folder itself is passed over, however it is spelled.
        {{"/media/card/", "/home/a/Documents", "/home/a"}, "/media/card", "/home/a/Documents"},
        {{"/media/card", "", "/home/a"}, "/media/card/", "/home/a"},
        // A link to the card is the card.
        {{"/home/a/card", "", "/home/a"}, "/media/card", "/home/a"},
        // Nothing of the user's there, or home is the card: the root, never
        // a folder that is not there (the dialog would open in the working
        // folder, often the card).
        {{"", "/home/gone/Documents", "/home/gone"}, "/media/card", "/"},
        {{"", "/home/b/Documents", "/home/b"}, "/media/card", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportStartFolder(c.candidates, c.recordings, folderAt), c.start)
            << c.candidates.front();
}

} // namespace
} // namespace vireo
