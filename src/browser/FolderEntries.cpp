/*
 * Converts raw file-name bytes to shown and round-trip text forms, and lists and cleans folder
 * paths. ReadableName and EscapedText both walk the bytes with Utf8Sequence, copying valid UTF-8
 * sequences and handling each other byte alone; NameBytes reverses EscapedText. Listing goes
 * through opendir and stat, and names are sorted with a case-folded order that falls back to byte
 * order.
 */
#include "browser/FolderEntries.h"

#include "base/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// Only ASCII letters are folded, so the order does not depend on the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const auto byLower = [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    };
    // Two case-folded comparisons decide when the names differ apart from case; only when neither
    // is less does the byte comparison decide. Example: "A.asf" sorts before "a.ASF", since 'A' is
    // below 'a'.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLower))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLower))
        return false;
    return a < b; // names that differ only in case: a fixed order all the same
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t k = 0; k < suffix.size(); ++k)
        if (Lower(tail[k]) != Lower(suffix[k]))
            return false;
    return true;
}

// The entries of `folder` whose file type (after following links) passes
// `wanted`.
template <class Wanted>
std::vector<std::string> Entries(const std::string& folder, Wanted&& wanted) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        // stat on the joined path follows links; an entry it cannot read is left out. The root
        // case avoids a doubled slash.
        if (::stat(path.c_str(), &info) == 0 && wanted(name, info.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

} // namespace

std::string ReadableName(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(bytes, at, point);
        // A length of 0 marks a byte that starts no valid sequence; it is written as the code
        // point of the same value, so 0xE9 becomes "é".
        if (length == 0) {
            AppendUtf8(out, static_cast<unsigned char>(bytes[at])); // Latin-1
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::u16string EscapedText(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(bytes, at, point);
        if (length == 0) {
            // The byte b is kept as U+DC00 + b; NameBytes turns units U+DC80..U+DCFF back into
            // their byte.
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (point >= 0x10000) {
            // Example: U+1F600 less 0x10000 is 0xF600, giving the units 0xD83D and 0xDE00.
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
        at += length;
    }
    return out;
}

std::string NameBytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // A high surrogate followed by a low one is decoded as a pair into one UTF-8 sequence, and
        // both units are consumed.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            const char32_t point =
                0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            AppendUtf8(out, point);
            ++at;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out.push_back(static_cast<char>(unit - 0xDC00)); // an escaped byte
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD); // a lone surrogate no escaping made
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string CurrentFolder() {
    std::string buffer(PATH_MAX, '\0');
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles for up to
    // eight tries; any other error gives "". c_str() cuts the result at the terminating zero.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.c_str());
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::string CleanFolderPath(std::string_view path) {
    std::string whole;
    // A relative or empty path is taken against the working folder.
    if (path.empty() || path.front() != '/')
        whole = CurrentFolder() + "/";
    whole.append(path);
    std::vector<std::string_view> steps;
    std::string_view rest = whole;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty() || step == ".")
            continue;
        // A ".." at the root is dropped, so "/../a" cleans to "/a". Example: "/x/./y//../z/" keeps
        // the steps x and z and gives "/x/z".
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string clean;
    for (const std::string_view step : steps)
        clean.append("/").append(step);
    return clean.empty() ? std::string("/") : clean;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> FilesEndingWith(const std::string& folder, std::string_view suffix) {
    return Entries(folder, [suffix](const std::string& name, mode_t mode) {
        return S_ISREG(mode) && EndsWithIgnoringCase(name, suffix);
    });
}

std::vector<std::string> Subfolders(const std::string& folder) {
    return Entries(folder, [](const std::string& name, mode_t mode) {
        // Names starting with '.' are left out, including links that point at folders.
        return S_ISDIR(mode) && name.front() != '.';
    });
}

} // namespace vireo
