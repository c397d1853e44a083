#pragma once
// Where googlemap.html goes and how it is written.
//
// The page belongs in the program's folder, beside maker.ico. An installed
// program usually may not write there, so the page then goes to the user's
// data folder together with a copy of the marker picture (the page names it
// relatively). Every write goes to a temporary file in the same folder that is
// then renamed over the old page: the browser reads the page in another
// process, at a moment we do not control, and must never see half a page.

#include <optional>
#include <string>
#include <string_view>

namespace vireo {

class PageFile {
public:
    static constexpr const char* kPageName = "googlemap.html";
    static constexpr const char* kMarkerName = "maker.ico";

    // programFolder: where the page belongs; fallbackFolder: the user's data
    // folder, created when first needed.
    PageFile(std::string programFolder, std::string fallbackFolder);

    // Writes the page whole, first in the program's folder, else in the
    // fallback folder. Returns the full path of the page written, or nothing
    // when neither folder took it (any older page is left as it was).
    std::optional<std::string> Write(std::string_view bytes);

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& FallbackFolder() const { return fallbackFolder_; }

private:
    bool PrepareFallback();

    std::string programFolder_;
    std::string fallbackFolder_;
    bool markerChecked_ = false; // the copy was compared once; the page is written every second
};

// Writes bytes to path through a temporary file in the same folder renamed
// over path. False (and no temporary left behind) on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The folder of the running executable (from /proc/self/exe), "" if unknown.
std::string ExecutableFolder();

// $XDG_DATA_HOME/vireo, or $HOME/.local/share/vireo; "" when neither is set.
std::string UserDataFolder();

} // namespace vireo
