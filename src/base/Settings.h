#pragma once
// The user's choices, kept in one small INI file between runs
// (~/.config/vireo/vireo.conf, or under $XDG_CONFIG_HOME): groups such as
// [map], [playback] and [events] of "key = value" lines. A `#` or `;` that
// begins a value or follows a blank starts a comment; a value in double
// quotes keeps them ("a # b", with \" for a quote and \\ for a backslash).
// The file is read at start; a choice the user changes is written into it in
// place (Update), keeping every other line as the user wrote it. A missing,
// unreadable or damaged file means the defaults: a line that cannot be read is
// skipped, never reported in a box. Components get the values they need
// passed in; only the window reads and writes this file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// One value to write: [group] key = value.
struct SettingChange {
    std::string group;
    std::string key;
    std::string value;
};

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

    // Adds or replaces one value here (not in the file); line breaks in it
    // are dropped.
    void Set(std::string_view group, std::string_view key, std::string_view value);
    void SetFlag(std::string_view group, std::string_view key, bool value);
    static std::string FlagText(bool value) { return value ? "true" : "false"; }

    // The window's way to keep a choice: the changes whose value differs
    // from the one held here are taken in here and written to the file at
    // `path` with Update. Returns "" or what went wrong.
    std::string Keep(const std::string& path, const std::vector<SettingChange>& changes);

    // Makes `changes` in the file at `path` as it is now: under a lock (a
    // second viewer saving at the same time waits its turn), the file is read
    // again, only the lines of the changed keys are rewritten (their
    // comments kept), a missing key is added to its group and a missing group
    // at the end; every other line, comment, unknown key and group stays as
    // it stands. Written through a temporary name and a rename with the old
    // file's mode, its folder made (private) first. Returns "" or what went
    // wrong; a file that cannot be read whole is left as it is.
    static std::string Update(const std::string& path, const std::vector<SettingChange>& changes);
    // The text `text` with `changes` made in it, as Update writes it.
    static std::string UpdatedText(std::string_view text,
                                   const std::vector<SettingChange>& changes);

private:
    void Put(const std::string& group, const std::string& key, std::string value);

    struct Entry {
        std::string group;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries_;
};

} // namespace vireo
