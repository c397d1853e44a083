#pragma once
// Where the program puts what it writes for the user, and under which name:
// the desktop's folders for pictures and videos (as the user-dirs file
// names them), and names that say which recording and which second a file
// comes from, numbered when taken. Plain C++: the window, the clip export
// and the command-line tool share it.

#include <functional>
#include <string>
#include <string_view>

namespace vireo {

// The text of the desktop's user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs,
// else ~/.config/user-dirs.dirs), at most 64 KiB of it; "" when there is
// none.
std::string ReadUserDirsText(const char* xdgConfigHome, const char* home);

// A desktop folder of the user: `fromEnvironment` (the XDG_<KIND>_DIR
// variable) when it is an absolute path, else the `key` line of the
// user-dirs text (key="$HOME/Videos" or key="/abs/path"), else
// home + "/" + fallback. A user-dirs entry naming home itself is the
// desktop's way of switching the folder off: the fallback then. "" when
// nothing says where home is.
std::string UserFolder(std::string_view key, const char* fromEnvironment, const char* home,
                       std::string_view userDirsText, std::string_view fallback);

// The videos folder: $XDG_VIDEOS_DIR, XDG_VIDEOS_DIR of the user-dirs file,
// else ~/Videos, read from this process's environment.
std::string UserVideosFolder();

// "12110930-01m05s" for the recording 12110930 at 65 seconds; hours are
// spelled out when there are any ("12110930-1h02m05s"). "/" and NUL in the
// recording's name become "_", so the name is one path component.
std::string PositionName(std::string_view recordingBase, double seconds);

// folder/base + extension, or folder/base-2 + extension, -3 ... when
// taken; "" when 999 are.
std::string FreeNumberedPath(const std::string& folder, const std::string& base,
                             std::string_view extension,
                             const std::function<bool(const std::string&)>& exists);

} // namespace vireo
