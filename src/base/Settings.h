#pragma once
// The user's choices, kept in one small INI file between runs
// (~/.config/vireo/vireo.conf, or under $XDG_CONFIG_HOME): groups such as
// [map], [playback] and [events] of "key = value" lines. The file is read at
// start and written when the user changes a choice. A missing, unreadable or
// damaged file means the defaults: a line that cannot be read is skipped,
// never reported in a box. Components get the values they need passed in;
// only the window reads and writes this file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

class Settings {
public:
    // $XDG_CONFIG_HOME/vireo/vireo.conf when that is an absolute path, else
    // $HOME/.config/vireo/vireo.conf; "" when neither tells where.
    static std::string DefaultPath();
    static std::string PathFor(const char* xdgConfigHome, const char* home);

    // Reads the file at `path`; anything wrong with it gives fewer values,
    // never an error.
    static Settings Load(const std::string& path);
    static Settings Parse(std::string_view text);

    // The value as written (blanks around it trimmed), or nothing.
    std::optional<std::string> Get(std::string_view group, std::string_view key) const;
    std::string String(std::string_view group, std::string_view key,
                       std::string_view fallback) const;
    // A whole number in [low, high]; anything else gives `fallback`.
    long long Integer(std::string_view group, std::string_view key, long long fallback,
                      long long low, long long high) const;
    // A finite number in [low, high]; anything else gives `fallback`.
    double Number(std::string_view group, std::string_view key, double fallback, double low,
                  double high) const;
    // true/yes/on/1 or false/no/off/0; anything else gives `fallback`.
    bool Flag(std::string_view group, std::string_view key, bool fallback) const;

    // Adds or replaces one value; line breaks in it are dropped.
    void Set(std::string_view group, std::string_view key, std::string_view value);
    void SetFlag(std::string_view group, std::string_view key, bool value);

    // The file's text: groups in the order first seen, keys in theirs.
    std::string Text() const;

    // Writes the file through a temporary name and a rename, making its
    // folder (private) first. Returns "" or what went wrong.
    std::string Save(const std::string& path) const;

private:
    struct Entry {
        std::string group;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries_;
};

} // namespace vireo
