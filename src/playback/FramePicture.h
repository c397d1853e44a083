#pragma once
// Writes a grabbed frame as a PNG with text chunks, through a temporary
// name and a rename, so a full disk or a crash never leaves half a picture.

#include "playback/MoviePlayer.h"

#include <string>
#include <utility>
#include <vector>

namespace vireo {

// Makes the picture's folder when missing. Returns "" or why it failed.
std::string WriteFramePicture(const MoviePlayer::Frame& frame, const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& texts);

} // namespace vireo
