#pragma once
// File and folder names as the file system has them: bytes. Old cards and
// copies made on other systems carry names in a single-byte code page
// ("\xe9t\xe9" for "été"), which are not UTF-8; such a folder must still be
// browsed, listed and played. Everything here works on the bytes; the window
// keeps names in a text form that gives the same bytes back (EscapedText)
// and shows them in a readable one (ReadableName).

#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// The name for showing: valid UTF-8 as it is, every other byte taken as
// Latin-1 (the code page such names were most likely written in).
std::string ReadableName(std::string_view bytes);

// A lossless UTF-16 text of a byte name: valid UTF-8 decoded, every other
// byte b as the lone surrogate U+DC00 + b, which no decoded name contains.
// NameBytes gives the bytes back exactly.
std::u16string EscapedText(std::string_view bytes);
std::string NameBytes(std::u16string_view text);

// The working folder, from the system (not through a text conversion); ""
// when it cannot be read.
std::string CurrentFolder();

// `path` made absolute (against the working folder) and cleaned: no "."
// or ".." steps, no doubled or trailing "/" (the root stays "/").
std::string CleanFolderPath(std::string_view path);

// True when `path` is a folder (after following links).
bool IsFolder(const std::string& path);

// The names of the files in `folder` (links to files included) whose names
// end in `suffix`, compared without regard to ASCII case, sorted the same
// way. An empty suffix takes every file.
std::vector<std::string> FilesEndingWith(const std::string& folder, std::string_view suffix);

// The names of the folders in `folder`, hidden ones (".name") left out,
// sorted without regard to ASCII case.
std::vector<std::string> Subfolders(const std::string& folder);

} // namespace vireo
