#pragma once
// Where the rows' export dialog opens and which name it offers: a folder of
// the user's, never the card the recordings are on, and a name that says
// what the file holds.

#include <functional>
#include <string>
#include <vector>

namespace vireo {

// The name offered for the track of the recordings `first` to `last` (their
// file names as listed, "12110930.ASF"): the recording's own name, or for
// several the first's and the last's joined ("12110930-12110934"), then
// "." and `extension`.
std::string ExportFileName(const std::string& first, const std::string& last,
                           const std::string& extension);

// `path` with "." and `extension` added when its file name has no
// extension of its own ("drive" becomes "drive.gpx"; "drive.kml" stays).
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// The folder the dialog opens in: the first of `candidates` (the folder
// last exported to, the documents folder, the home folder) that is a folder
// and, followed to its real path (`folderAt`: the real path, empty when it
// is no folder), is not `recordingsFolder` (a real path too); the root when
// none is. Empty candidates are skipped.
std::string ExportStartFolder(const std::vector<std::string>& candidates,
                              const std::string& recordingsFolder,
                              const std::function<std::string(const std::string&)>& folderAt);

} // namespace vireo
