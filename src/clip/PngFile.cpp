#include "clip/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

std::string Printable(const std::string& text, std::size_t limit) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= limit)
            break;
        if (c >= 0x20 && c < 0x7f)
            out += c;
    }
    return out;
}

// libpng reports errors by a long jump out of the failing call; everything
// with a destructor is made before the jump target, and only C calls run
// between them.
bool WriteRows(std::FILE* file, const std::uint8_t* rgb, int width, int height,
               std::vector<png_text>& chunks) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Screen pictures compress well enough at a low level; a high one only
    // costs time.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!chunks.empty())
        png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
                     const PictureTexts& texts) {
    if (rgb == nullptr || width <= 0 || height <= 0)
        return "no picture";
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (const auto& [key, value] : texts) {
        std::string cleanKey = Printable(key, 79);
        if (cleanKey.empty())
            continue;
        keys.push_back(std::move(cleanKey));
        values.push_back(Printable(value, 4096));
    }
    std::vector<png_text> chunks(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::memset(&chunks[i], 0, sizeof chunks[i]);
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = keys[i].data();
        chunks[i].text = values[i].data();
        chunks[i].text_length = values[i].size();
    }
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (file == nullptr)
        return std::strerror(errno);
    errno = 0;
    bool failed = !WriteRows(file, rgb, width, height, chunks) || std::ferror(file) != 0;
    int error = failed ? errno : 0;
    // A full disk often shows only when the last block is flushed.
    if (std::fflush(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed)
        return error != 0 ? std::strerror(error) : "write error";
    return {};
}

} // namespace vireo
