#pragma once
// Whole files in and out, the way every part of Vireo reads and writes
// them: a file is read only when it is a regular file no larger than the
// reader expects, without waiting on a FIFO or a device in its place; a file
// is written under a temporary name beside it and renamed over it, so a
// reader never sees half of it and a failed write leaves the old one.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vireo {

enum class Links { Follow, Refuse };

// The bytes of the regular file `path` (relative to the open folder
// `folder`, or AT_FDCWD) of at most `maxBytes`. Returns 0, or the error:
// the open's own (ENOENT, and ELOOP for a link when links are refused),
// EINVAL for anything but a regular file, EFBIG for a larger one. `mode`,
// when given, receives the file's permission bits.
int ReadWholeFile(int folder, const std::string& path, std::size_t maxBytes, std::string& bytes,
                  Links links = Links::Follow, mode_t* mode = nullptr);
int ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                  Links links = Links::Follow, mode_t* mode = nullptr);

// A private file under a temporary name, renamed over its target by
// Commit; removed by Discard or when it goes without a Commit.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the file for `target`: by default named `target.XXXXXX`, or
    // after `pattern` (a path ending in XXXXXX, in the target's file
    // system). Returns 0 or the error.
    int Open(const std::string& target, const std::string& pattern = {});
    int Descriptor() const { return fd_; }
    const std::string& Name() const { return name_; }

    // Writes all of `bytes`. Returns 0 or the error.
    int Write(std::string_view bytes);
    // Closes the file (flushed to the disk first when `sync`) and renames
    // it over the target. Returns 0 or the error; on an error the
    // temporary file is gone and the target is as it was.
    int Commit(bool sync);
    void Discard();

private:
    int fd_ = -1;
    std::string name_;
    std::string target_;
};

struct WriteOptions {
    // The new file's permission bits; without, it stays private (0600).
    std::optional<mode_t> Mode;
    // Flushed to the disk before the rename: for files the user keeps.
    bool Sync = false;
    // See TemporaryFile::Open.
    std::string Pattern;
    // Called with the written file's descriptor before it is closed; a
    // false leaves the target as it was.
    std::function<bool(int fd)> Finish;
};

// Replaces `path` with `bytes` through a temporary file. Returns 0 or the
// error; on an error `path` is as it was and no temporary file is left.
int WriteThroughTemporary(const std::string& path, std::string_view bytes,
                          const WriteOptions& options = {});

// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing
// past U+10FFFF.
// The length of the sequence at `at` (its code point in `point`), or 0 when
// no valid sequence starts there.
std::size_t Utf8Sequence(std::string_view bytes, std::size_t at, char32_t& point);
bool IsUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t point);

} // namespace vireo
