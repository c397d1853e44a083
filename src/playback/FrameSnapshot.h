#pragma once
// A frame kept as a picture: where it goes and what it says about itself.
// The picture goes to the user's pictures folder, in a "Vireo" folder (never
// next to the recording, which may be on a read-only or full card), named
// after the recording and the position ("12110930-01m05s.png", numbered
// when that name is taken), and carries the recording, the position and the
// second's date, time, place, speed and heading as text.

#include "track/TrackStore.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vireo {

// $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of the user-dirs file's
// text (~/.config/user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures"), else
// ~/Pictures; then "/Vireo". "" when nothing says where home is.
std::string SnapshotFolder(const char* xdgPicturesDir, const char* home,
                           std::string_view userDirsText);

// "12110930-01m05s" for the recording 12110930 at 65 seconds; hours are
// spelled out when there are any ("12110930-1h02m05s").
std::string SnapshotBaseName(std::string_view recordingBase, double seconds);

// folder/base.png, or folder/base-2.png, -3 … when taken; "" when 999 are.
std::string FreeSnapshotPath(const std::string& folder, const std::string& base,
                             const std::function<bool(const std::string&)>& exists);

// The picture's texts (key, value), from the store's slot of that second.
// Values from the side log are kept only as far as they are printable ASCII
// and short; a second without a record gives the recording and position only.
std::vector<std::pair<std::string, std::string>>
SnapshotTexts(const TrackStore& track, std::string_view recordingName, double seconds);

} // namespace vireo
