/*
 * Turns the user's tile source text into a TileSourceSpec, checking URL templates with
 * TemplateProblem and paths with stat and a read of the SQLite header, and catches any exception
 * so the parse itself never throws. The other functions are small pure checks and transforms
 * shared by the tile code: SniffImageType names a picture type from its leading bytes,
 * IsTileAddress bounds a z/x/y against the grid, PlainAttribution reduces untrusted text to
 * capped, well-formed UTF-8 with no control characters, and TileUrl fills in a template checked
 * earlier.
 */
#include "map/tiles/TileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo::tiles {
namespace {

// Unlike the header Trim, this also strips CR and LF, so a line read from a file or settings loses
// its line ending.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only `a` is folded to lowercase; `b` must already be lowercase.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// One line about a template that cannot name tiles, or "".
std::string TemplateProblem(std::string_view url) {
    // Bytes at 0x80 and above pass here, so a template may hold UTF-8 text.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f)
            return "the tile URL has a blank or control character in it";
    const std::size_t afterScheme = url.find("://") + 3;
    const std::size_t hostEnd = url.find_first_of("/?#", afterScheme);
    if (hostEnd == afterScheme || afterScheme == url.size())
        return "the tile URL names no server";
    bool z = false, x = false, y = false;
    // Each '{' is paired with the next '}'. "{zoom}" is named as an unknown placeholder, since
    // TileUrl replaces only the one-letter names z, x, y and s.
    for (std::size_t at = 0; (at = url.find('{', at)) != std::string_view::npos;) {
        const std::size_t close = url.find('}', at);
        if (close == std::string_view::npos)
            return "the tile URL has a '{' without its '}'";
        const std::string_view name = url.substr(at + 1, close - at - 1);
        if (hostEnd != std::string_view::npos && at < hostEnd && name != "s")
            return "the tile URL may only have {s} in its server name";
        if (name == "z")
            z = true;
        else if (name == "x")
            x = true;
        else if (name == "y")
            y = true;
        else if (name != "s")
            return "the tile URL has an unknown placeholder {" + std::string(name) + "}";
        at = close + 1;
    }
    if (!z || !x || !y) {
        // Lists every missing name in order: a template with only {z} gives "the tile URL lacks
        // {x}, {y}".
        std::string missing;
        for (const auto& [seen, name] : {std::pair{z, "{z}"}, {x, "{x}"}, {y, "{y}"}})
            if (!seen)
                missing += missing.empty() ? name : std::string(", ") + name;
        return "the tile URL lacks " + missing;
    }
    return "";
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace

TileSourceSpec ParseTileSource(std::string_view text) {
    TileSourceSpec spec;
    // Catches everything below, allocation failures included, so that the promise never to throw
    // holds.
    try {
        text = Trim(text);
        if (text.empty() || EqualsNoCase(text, "none"))
            return spec;
        // An http(s) URL is a template whatever else it holds; its problem line is "" when every
        // check passes.
        if (StartsNoCase(text, "http://") || StartsNoCase(text, "https://")) {
            spec.kind = TileSourceSpec::Kind::Url;
            spec.value = std::string(text);
            spec.problem = TemplateProblem(text);
            return spec;
        }
        // Any other scheme is still reported as a URL, so the problem line speaks of a URL rather
        // than of a missing file.
        if (text.find("://") != std::string_view::npos) {
            spec.kind = TileSourceSpec::Kind::Url;
            spec.value = std::string(text);
            spec.problem = "a tile URL must begin with http:// or https://";
            return spec;
        }
        std::string path(text);
        // Only "~" and "~/..." are expanded, and only when HOME is an absolute path; otherwise the
        // text stays as written.
        if (path == "~" || path.rfind("~/", 0) == 0) {
            const char* home = std::getenv("HOME");
            if (home != nullptr && home[0] == '/')
                path = std::string(home) + path.substr(1);
        }
        spec.value = path;
        // The kind is first guessed from the name, so that a path that cannot be stat-ed still
        // reports the kind the user meant.
        spec.kind = EndsWithNoCase(path, ".mbtiles") ? TileSourceSpec::Kind::Mbtiles
                                                     : TileSourceSpec::Kind::Folder;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            spec.problem = "no tile file or folder " + path + ": " + std::strerror(errno);
            return spec;
        }
        // What is on disk overrules the name: a directory is a folder even if it ends in .mbtiles.
        if (S_ISDIR(st.st_mode)) {
            spec.kind = TileSourceSpec::Kind::Folder;
            return spec;
        }
        // Any non-directory counts as MBTiles from here on, whatever its name.
        spec.kind = TileSourceSpec::Kind::Mbtiles;
        if (!S_ISREG(st.st_mode)) {
            spec.problem = path + " is neither an MBTiles file nor a tile folder";
            return spec;
        }
        // An SQLite file begins with these 16 bytes.
        static constexpr char kMagic[] = "SQLite format 3";
        // sizeof kMagic counts the literal's closing NUL, so all 16 header bytes are read and
        // compared, that NUL included.
        char head[sizeof kMagic] = {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            spec.problem = "cannot read " + path + ": " + std::strerror(errno);
            return spec;
        }
        // A single read that gives fewer than 16 bytes, such as from a file shorter than the
        // header, marks the file as not SQLite.
        const ssize_t got = ::read(fd, head, sizeof head);
        ::close(fd);
        if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof head) != 0)
            spec.problem = path + " is not an MBTiles file (not an SQLite database)";
    } catch (...) {
        // Starts from a blank spec so no half-filled field survives the failure.
        spec = {};
        spec.problem = "the tile source could not be read";
    }
    return spec;
}

std::string SniffImageType(std::string_view bytes) {
    // The length is given explicitly because the signature contains bytes a plain literal would
    // not carry intact.
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    // substr on a shorter input just yields fewer bytes, which then cannot compare equal.
    if (bytes.substr(0, kPng.size()) == kPng)
        return "image/png";
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xff\xd8\xff")
        return "image/jpeg";
    // WebP is a RIFF container whose form type at offset 8 is "WEBP".
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    return "";
}

bool IsTileAddress(int z, int x, int y) {
    if (z < 0 || z > kMaxZoom || x < 0 || y < 0)
        return false;
    // 1LL keeps the shift in 64 bits; at z = 2 the side is 4, so x and y run from 0 to 3.
    const long long side = 1LL << z;
    return x < side && y < side;
}

std::string PlainAttribution(std::string_view text) {
    std::string out;
    // Reserves no more than the cap, since output never exceeds it.
    out.reserve(std::min(text.size(), kMaxAttributionBytes));
    bool blank = true; // drops leading blanks and folds runs
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t length = 0;
        char32_t code = 0;
        // Lead bytes 0xc0, 0xc1 and above 0xf4 get length 0, as they can start only overlong or
        // out-of-range sequences.
        if (c < 0x80) {
            length = 1;
            code = c;
        } else if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
            code = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            code = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            code = c & 0x07u;
        }
        // A bad lead byte or a sequence cut off by the end of the text drops one byte; the
        // continuation bytes after it then also have length 0 and are dropped one by one.
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3fu);
        }
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates and code points above
        // U+10FFFF.
        if (valid && ((length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
                      (length == 4 && (code < 0x10000 || code > 0x10ffff))))
            valid = false;
        if (!valid) {
            ++i;
            continue;
        }
        // No-break space (U+00A0) counts as a blank, so it folds like an ordinary space.
        const bool space =
            code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == 0xa0;
        // Besides the C0 and C1 controls and DEL, this drops the line and paragraph separators,
        // the bidirectional embedding, override and isolate marks, and the byte order mark, all of
        // which change how the text shows without being visible.
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 ||
                             code == 0x2029 || (code >= 0x202a && code <= 0x202e) ||
                             (code >= 0x2066 && code <= 0x2069) || code == 0xfeff;
        // Blanks are tested first, so tab, CR and LF become spaces even though they are also
        // controls.
        if (space) {
            if (!blank && out.size() < kMaxAttributionBytes) {
                out += ' ';
                blank = true;
            }
        } else if (!control) {
            // Stopping before a character that would not fit keeps the cut on a character
            // boundary.
            if (out.size() + length > kMaxAttributionBytes)
                break;
            out.append(text.substr(i, length));
            blank = false;
        }
        i += length;
    }
    // A blank just before the end or the cap can leave one trailing space; "  OSM\n\ncontributors
    // " ends as "OSM contributors".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string TileUrl(std::string_view urlTemplate, int z, int x, int y) {
    std::string out;
    out.reserve(urlTemplate.size() + 16);
    for (std::size_t i = 0; i < urlTemplate.size(); ++i) {
        // Only a one-letter name between braces is a placeholder; anything else, such as "{zoom}",
        // is copied through as it stands.
        if (urlTemplate[i] == '{' && i + 2 < urlTemplate.size() && urlTemplate[i + 2] == '}') {
            const char name = urlTemplate[i + 1];
            if (name == 'z' || name == 'x' || name == 'y') {
                // Numbers are written in plain decimal, with no padding.
                out += std::to_string(name == 'z' ? z : name == 'x' ? x : y);
                i += 2;
                continue;
            }
            if (name == 's') {
                // The unsigned sum keeps the remainder non-negative: x = 5, y = 7 gives 12 % 3 =
                // 0, so 'a'.
                out += static_cast<char>(
                    'a' + (static_cast<unsigned>(x) + static_cast<unsigned>(y)) % 3u);
                i += 2;
                continue;
            }
        }
        out += urlTemplate[i];
    }
    return out;
}

} // namespace vireo::tiles
