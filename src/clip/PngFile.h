#pragma once
// A picture as a PNG file with text chunks (key, value), through libpng.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

using PictureTexts = std::vector<std::pair<std::string, std::string>>;

// `rgb` holds height rows of width * 3 bytes (red, green, blue). Keys are
// cut to PNG's 79 characters; texts keep only printable ASCII (tEXt holds
// Latin-1, and what reaches it comes from the card). "" or why the file
// could not be written.
std::string WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
                     const PictureTexts& texts);

} // namespace vireo
