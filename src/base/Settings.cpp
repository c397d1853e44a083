#include "base/Settings.h"

#include "base/FileBytes.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vireo {

namespace {

// A settings file is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kMaxFileBytes = 256 * 1024;

// How long a save waits for another viewer's save to finish.
constexpr auto kLockWait = std::chrono::seconds(2);

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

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

// Without line breaks and NULs: one value is one line.
std::string Unbroken(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != '\0')
            out += c;
    return out;
}

std::string OneLine(std::string_view text) {
    return std::string(Trim(Unbroken(text)));
}

bool StartsComment(std::string_view text, std::size_t at) {
    return (text[at] == '#' || text[at] == ';') && (at == 0 || IsBlank(text[at - 1]));
}

// What one line of the file is. For a key line, [valueBegin, valueEnd) is the
// value as written (its quotes included): what a save replaces, keeping the
// key and any comment after it as they stand.
struct Line {
    enum class Kind { Other, Group, Key } kind = Kind::Other;
    std::string name; // the group (lower case, "\n" for a broken header) or the key
    std::string value;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// A value in double quotes: \" is a quote, \\ a backslash. Sets `end` past
// the closing quote; false when there is none.
bool QuotedValue(std::string_view text, std::size_t begin, std::string& value, std::size_t& end) {
    std::string out;
    for (std::size_t i = begin + 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            value = std::move(out);
            end = i + 1;
            return true;
        }
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
            ++i;
        out += text[i];
    }
    return false;
}

Line ReadLine(std::string_view text) {
    Line line;
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';')
        return line;
    if (trimmed[0] == '[') {
        line.kind = Line::Kind::Group;
        // A broken group header leaves the keys under it without a group,
        // so they cannot be taken for another group's.
        const auto close = trimmed.find(']');
        const std::string_view rest =
            close == std::string_view::npos ? std::string_view{} : Trim(trimmed.substr(close + 1));
        line.name = close != std::string_view::npos && (rest.empty() || StartsComment(rest, 0))
                        ? Lower(Trim(trimmed.substr(1, close - 1)))
                        : "\n";
        return line;
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.name = Lower(Trim(text.substr(0, equals)));
    if (line.name.empty())
        return line;
    line.kind = Line::Kind::Key;
    std::size_t begin = equals + 1;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    line.valueBegin = line.valueEnd = begin;
    if (begin < text.size() && text[begin] == '"' &&
        QuotedValue(text, begin, line.value, line.valueEnd))
        return line;
    std::size_t end = begin;
    const auto sign = [&text](std::size_t at) { return text[at] == '#' || text[at] == ';'; };
    while (end < text.size() && !(end == begin && sign(end)) && !StartsComment(text, end))
        ++end;
    const std::string_view value = Trim(text.substr(begin, end - begin));
    line.value = std::string(value);
    line.valueEnd = value.empty() ? begin : begin + value.size();
    return line;
}

// The value as a save writes it: in quotes when it would not read back as it
// is (blanks at its ends, a quote first, a comment sign).
std::string WrittenValue(std::string_view raw) {
    const std::string value = Unbroken(raw);
    bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                    value.front() == '"' || Trim(value).size() != value.size());
    for (std::size_t i = 0; i < value.size() && !quote; ++i)
        quote = StartsComment(value, i);
    if (!quote)
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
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

// The file's bytes, at most kMaxFileBytes of a regular file. Non-blocking:
// a FIFO or a device in its place must not stop the program. Returns 0, or
// the error (ENOENT for no file, EFBIG for one too large to be ours).
int ReadSettingsFile(const std::string& path, std::string& text, mode_t* mode = nullptr) {
    return ReadWholeFile(path, kMaxFileBytes, text, Links::Follow, mode);
}

// An exclusive lock on the lock file beside the settings (the settings file
// itself is replaced by every save, so a lock on it would not hold);
// released when the descriptor closes. -1 with errno set when it cannot be
// had in time.
int LockSettings(const std::string& path) {
    const int fd =
        ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > until) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fd;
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
    std::string text;
    if (ReadSettingsFile(path, text) != 0)
        return {};
    return Parse(text);
}

Settings Settings::Parse(std::string_view text) {
    Settings settings;
    std::string group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const Line line = ReadLine(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.kind == Line::Kind::Group)
            group = line.name;
        else if (line.kind == Line::Kind::Key && !group.empty() && group != "\n")
            settings.Put(group, line.name, Unbroken(line.value));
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
    Put(Lower(OneLine(group)), Lower(OneLine(key)), OneLine(value));
}

void Settings::Put(const std::string& group, const std::string& key, std::string value) {
    for (Entry& entry : entries_)
        if (entry.group == group && entry.key == key) {
            entry.value = std::move(value);
            return;
        }
    entries_.push_back({group, key, std::move(value)});
}

void Settings::SetFlag(std::string_view group, std::string_view key, bool value) {
    Set(group, key, FlagText(value));
}

std::string Settings::Keep(const std::string& path, const std::vector<SettingChange>& changes) {
    std::vector<SettingChange> changed;
    for (const SettingChange& change : changes) {
        if (Get(change.group, change.key) == OneLine(change.value))
            continue; // not changed by the window: the file's value stays
        Set(change.group, change.key, change.value);
        changed.push_back(change);
    }
    if (changed.empty() || path.empty())
        return {};
    return Update(path, changed);
}

std::string Settings::UpdatedText(std::string_view text,
                                  const std::vector<SettingChange>& changes) {
    struct Wanted {
        std::string group, key, value;
        bool found = false;
    };
    std::vector<Wanted> wanted;
    for (const SettingChange& change : changes) {
        const std::string group = Lower(OneLine(change.group)), key = Lower(OneLine(change.key));
        if (group.empty() || key.empty() || key.find('=') != std::string::npos ||
            group.find_first_of("[]") != std::string::npos)
            continue; // no line could hold it
        std::erase_if(wanted, [&](const Wanted& w) { return w.group == group && w.key == key; });
        wanted.push_back({group, key, WrittenValue(change.value)});
    }

    // The lines with their ends, each key line's value replaced when asked.
    std::vector<std::string> lines;
    std::vector<std::string> groupOf; // of each line, "" before the first
    std::string group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view whole =
            end == std::string_view::npos ? text : text.substr(0, end + 1);
        text.remove_prefix(whole.size());
        std::string_view content = whole;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        const Line line = ReadLine(content);
        if (line.kind == Line::Kind::Group)
            group = line.name;
        std::string out(whole);
        if (line.kind == Line::Kind::Key)
            for (Wanted& w : wanted)
                if (w.group == group && w.key == line.name) {
                    w.found = true;
                    std::string after(content.substr(line.valueEnd));
                    // The comment after the value keeps a blank before it.
                    if (!after.empty() && (after[0] == '#' || after[0] == ';'))
                        after.insert(0, 1, ' ');
                    out = std::string(content.substr(0, line.valueBegin)) + w.value + after +
                          std::string(whole.substr(content.size()));
                }
        lines.push_back(std::move(out));
        groupOf.push_back(group);
    }

    // A key the file lacks goes after the last key line of its group's last
    // part (or its header), a group the file lacks at the end.
    std::vector<std::string> added(lines.size());
    std::vector<std::string> newGroups;
    std::vector<std::string> newGroupText;
    for (const Wanted& w : wanted) {
        if (w.found)
            continue;
        const std::string entry = w.key + " = " + w.value;
        std::size_t at = lines.size();
        for (std::size_t i = lines.size(); i-- > 0;) {
            if (groupOf[i] != w.group)
                continue;
            const Line line = ReadLine(lines[i]);
            if (line.kind == Line::Kind::Key || line.kind == Line::Kind::Group) {
                at = i;
                break;
            }
        }
        if (at < lines.size()) {
            added[at] += entry + '\n';
            continue;
        }
        std::size_t g = 0;
        while (g < newGroups.size() && newGroups[g] != w.group)
            ++g;
        if (g == newGroups.size()) {
            newGroups.push_back(w.group);
            newGroupText.push_back('[' + w.group + "]\n");
        }
        newGroupText[g] += entry + '\n';
    }

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (added[i].empty())
            continue;
        if (out.back() != '\n')
            out += '\n';
        out += added[i];
    }
    for (const std::string& part : newGroupText) {
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        if (!out.empty())
            out += '\n';
        out += part;
    }
    return out;
}

std::string Settings::Update(const std::string& path, const std::vector<SettingChange>& changes) {
    if (path.empty() || path[0] != '/')
        return "no folder for the settings file";
    if (!MakeParents(path))
        return path + ": " + std::strerror(errno);
    const int lock = LockSettings(path);
    if (lock < 0)
        return path + ": the settings are being saved by another program (" + std::strerror(errno) +
               ")";
    const auto finish = [lock](std::string problem) {
        ::close(lock);
        return problem;
    };

    std::string text;
    mode_t mode = 0600;
    const int readError = ReadSettingsFile(path, text, &mode);
    if (readError == ENOENT)
        mode = 0600;
    else if (readError == EINVAL)
        return finish(path + ": not a file; the settings were not saved");
    else if (readError == EFBIG)
        return finish(path + ": too large to be a settings file; left as it is");
    else if (readError != 0)
        return finish(path + ": " + std::strerror(readError));
    const std::string updated = UpdatedText(text, changes);
    if (updated == text)
        return finish({});

    // The user's own file keeps the mode they gave it.
    WriteOptions options;
    options.Mode = mode;
    options.Sync = true;
    if (const int error = WriteThroughTemporary(path, updated, options); error != 0)
        return finish(path + ": " + std::strerror(error));
    return finish({});
}

} // namespace vireo
