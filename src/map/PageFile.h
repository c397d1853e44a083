#pragma once
// Where googlemap.html goes and how it is written.
//
// The page holds the drive's route, so it is the user's alone (mode 0600)
// and so are the folders made for it (0700).
//
// The page belongs in the program's folder, beside maker.ico. An installed
// program usually may not write there, so the page then goes to the user's
// data folder together with a copy of the marker picture (the page names it
// relatively). When neither takes it (a read-only home, a full disk), the
// user's private runtime folder is the last resort, again with the marker. Every write goes to a
// temporary file in the same folder that is then renamed over the old page: the browser reads the
// page in another process, at a moment we do not control, and must never see half a page.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vireo {

// A folder only the user may enter, for the page when no other folder takes
// it; temporary: made for this run alone, removed when the PageFile goes.
struct PrivateFolder {
    PrivateFolder(std::string folder = {}, bool made = false)
        : path(std::move(folder)), temporary(made) {}
    std::string path;
    bool temporary;
};

class PageFile {
public:
    static constexpr const char* kPageName = "googlemap.html";
    static constexpr const char* kMarkerName = "maker.ico";

    // programFolder: where the page belongs; fallbackFolder: the user's data
    // folder; lastResort: gives a folder only the user can enter (see
    // PrivateRuntimeFolder), asked once, when first needed. The fallback and
    // the last resort are created when first needed; "" means none.
    PageFile(std::string programFolder, std::string fallbackFolder,
             std::function<PrivateFolder()> lastResort = {});
    // Removes a temporary last resort with what is in it.
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // Writes the page whole, first in the program's folder, else in the
    // fallback folder, else in the last resort; a folder whose path is not
    // UTF-8 is passed over (the map view could not name the page in it).
    // Returns the full path of the page written, or nothing when no folder
    // took it (any older page is left as it was).
    std::optional<std::string> Write(std::string_view bytes);

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& FallbackFolder() const { return fallbackFolder_; }
    // "" until the last resort was first needed.
    const std::string& LastResortFolder() const { return lastResort_.path; }

private:
    // A folder that is not the program's: created when missing, used only
    // when it is the user's own (and, with requirePrivate, closed to
    // others), given its copy of the marker picture.
    struct SideFolder {
        std::string path;
        bool requirePrivate;
        bool markerChecked = false; // compared once; the page is written every second
    };
    bool Prepare(SideFolder& folder);
    std::optional<std::string> WriteInto(SideFolder& folder, std::string_view bytes);

    std::string programFolder_;
    std::string fallbackFolder_;
    std::function<PrivateFolder()> findLastResort_;
    SideFolder fallback_;
    SideFolder lastResort_{std::string(), true};
    bool lastResortIsTemporary_ = false;
};

// The folder of the running executable (from /proc/self/exe), "" if unknown.
std::string ExecutableFolder();

// $XDG_DATA_HOME/vireo, or $HOME/.local/share/vireo; "" when neither is set.
std::string UserDataFolder();

// $XDG_RUNTIME_DIR/vireo (made on the call when missing) when it is a
// folder of the effective user's that others may not enter; otherwise a
// temporary folder of the user's own made in the temporary folder (mode
// 0700, a fresh name, made on the call); path "" when neither can be had.
PrivateFolder PrivateRuntimeFolder();

} // namespace vireo
