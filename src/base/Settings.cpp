#include "base/Settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// A settings file is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kMaxFileBytes = 256 * 1024;

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string OneLine(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != '\0')
            out += c;
    return std::string(Trim(out));
}

// Makes every missing folder of `path`'s parent, private to the user.
bool MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::string Settings::PathFor(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/vireo/vireo.conf";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/vireo/vireo.conf";
    return {};
}

std::string Settings::DefaultPath() {
    return PathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

Settings Settings::Load(const std::string& path) {
    if (path.empty())
        return {};
    // Non-blocking and regular files only: a FIFO or a device in its place
    // must not stop the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) <= kMaxFileBytes) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0 || text.size() + static_cast<std::size_t>(got) > kMaxFileBytes)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return Parse(text);
}

Settings Settings::Parse(std::string_view text) {
    Settings settings;
    std::string group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // A broken group header leaves the keys under it without a group,
            // so they cannot be taken for another group's.
            group = line.back() == ']' ? Lower(Trim(line.substr(1, line.size() - 2))) : "\n";
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || group.empty() || group == "\n")
            continue;
        const std::string key = Lower(Trim(line.substr(0, equals)));
        if (key.empty())
            continue;
        settings.Set(group, key, Trim(line.substr(equals + 1)));
    }
    return settings;
}

std::optional<std::string> Settings::Get(std::string_view group, std::string_view key) const {
    const std::string g = Lower(group), k = Lower(key);
    for (const Entry& entry : entries_)
        if (entry.group == g && entry.key == k)
            return entry.value;
    return std::nullopt;
}

std::string Settings::String(std::string_view group, std::string_view key,
                             std::string_view fallback) const {
    const auto value = Get(group, key);
    return value ? *value : std::string(fallback);
}

long long Settings::Integer(std::string_view group, std::string_view key, long long fallback,
                            long long low, long long high) const {
    const auto value = Get(group, key);
    if (!value || value->empty())
        return fallback;
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value->c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < low || number > high)
        return fallback;
    return number;
}

double Settings::Number(std::string_view group, std::string_view key, double fallback, double low,
                        double high) const {
    const auto value = Get(group, key);
    if (!value || value->empty())
        return fallback;
    // Always a decimal point, whatever the user's locale says.
    double number = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || !std::isfinite(number) || number < low ||
        number > high)
        return fallback;
    return number;
}

bool Settings::Flag(std::string_view group, std::string_view key, bool fallback) const {
    const auto value = Get(group, key);
    if (!value)
        return fallback;
    const std::string v = Lower(*value);
    if (v == "true" || v == "yes" || v == "on" || v == "1")
        return true;
    if (v == "false" || v == "no" || v == "off" || v == "0")
        return false;
    return fallback;
}

void Settings::Set(std::string_view group, std::string_view key, std::string_view value) {
    const std::string g = Lower(OneLine(group)), k = Lower(OneLine(key));
    for (Entry& entry : entries_)
        if (entry.group == g && entry.key == k) {
            entry.value = OneLine(value);
            return;
        }
    entries_.push_back({g, k, OneLine(value)});
}

void Settings::SetFlag(std::string_view group, std::string_view key, bool value) {
    Set(group, key, value ? "true" : "false");
}

std::string Settings::Text() const {
    std::vector<std::string> groups;
    for (const Entry& entry : entries_) {
        bool seen = false;
        for (const auto& g : groups)
            seen = seen || g == entry.group;
        if (!seen)
            groups.push_back(entry.group);
    }
    std::string text;
    for (const auto& group : groups) {
        if (!text.empty())
            text += '\n';
        text += '[' + group + "]\n";
        for (const Entry& entry : entries_)
            if (entry.group == group)
                text += entry.key + " = " + entry.value + '\n';
    }
    return text;
}

std::string Settings::Save(const std::string& path) const {
    if (path.empty() || path[0] != '/')
        return "no folder for the settings file";
    if (!MakeParents(path))
        return path + ": " + std::strerror(errno);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return path + ": " + std::strerror(errno);
    const std::string text = Text();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const int error = written == text.size() ? (::fsync(fd) == 0 ? 0 : errno) : errno;
    ::close(fd);
    if (error != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = error != 0 ? error : errno;
        ::unlink(temporary.c_str());
        return path + ": " + std::strerror(saved);
    }
    return {};
}

} // namespace vireo
