#pragma once
// What the recording browser asks of the file system: a recording's
// read-only mark, its path, and where its side log is.

#include <optional>
#include <string>
#include <string_view>

namespace vireo {

// folder + "/" + name, joined as plain text. At the root folder "/" this
// gives "//name", which the file system takes as "/name".
std::string JoinRecordingPath(std::string_view folder, std::string_view name);

// True when the file has no write permission for its owner (the list's "R"),
// false when it has; nothing when its attributes cannot be read (it
// vanished, say).
std::optional<bool> IsReadOnlyFile(const std::string& path);

// The side log of the recording whose name starts with `base` in `folder`:
// folder + "/" + base + ".txt" when that is a file. A memory card written by
// the recorder may carry the name in upper case (".TXT"), and the recorder's
// own world never told the cases apart, so failing that, the first file of
// the folder (by name) whose name equals base + ".txt" in any case is taken.
// "" when there is none.
std::string FindSideLog(const std::string& folder, const std::string& base);

} // namespace vireo
