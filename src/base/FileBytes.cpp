/*
 * Reads whole regular files with a size limit, writes files by way of a temporary file renamed
 * over the target, and checks and writes UTF-8. ReadWholeFile opens without blocking, checks the
 * file's kind and size on the open descriptor, then reads to the end and keeps the limit against
 * the bytes actually read. TemporaryFile is used in the order Open, Write, Commit; until Commit
 * succeeds, Discard or the destructor closes and unlinks the temporary name. WriteThroughTemporary
 * runs that order and returns at the first error, leaving the cleanup to the destructor.
 * Utf8Sequence decodes one sequence, IsUtf8 applies it across a text, and AppendUtf8 encodes one
 * code point.
 */
#include "base/FileBytes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

int ReadWholeFile(int folder, const std::string& path, std::size_t maxBytes, std::string& bytes,
                  Links links, mode_t* mode) {
    // Cleared first, so every error return, a failed open included, leaves `bytes` empty.
    bytes.clear();
    // Non-blocking: a FIFO without a writer would hold a plain open for ever.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::openat(folder, path.c_str(), flags);
    if (fd < 0)
        return errno;
    // Zero-initialised, so a failed fstat hands `mode` permission bits of 0.
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        error = EFBIG;
    else
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    // To the end, whatever the size said: the file may change while read.
    while (error == 0) {
        // The limit is checked against the running total: with maxBytes 100, a file that grows
        // from 100 to 101 bytes while read ends in EFBIG.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            break;
        else if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            error = EFBIG;
        else
            bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // Set whenever the open succeeded, even when the read then failed.
    if (mode != nullptr)
        *mode = info.st_mode & 07777;
    ::close(fd);
    if (error != 0)
        bytes.clear();
    return error;
}

int ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes, Links links,
                  mode_t* mode) {
    return ReadWholeFile(AT_FDCWD, path, maxBytes, bytes, links, mode);
}

TemporaryFile::~TemporaryFile() {
    Discard();
}

int TemporaryFile::Open(const std::string& target, const std::string& pattern) {
    // Discard first, so a second Open drops an earlier uncommitted temporary file.
    Discard();
    std::string name = pattern.empty() ? target + ".XXXXXX" : pattern;
    // mkostemp makes the file readable and writable by its owner only.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    fd_ = fd;
    name_ = std::move(name);
    target_ = target;
    return 0;
}

int TemporaryFile::Write(std::string_view bytes) {
    if (fd_ < 0)
        return EBADF;
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        put += static_cast<std::size_t>(n);
    }
    return 0;
}

int TemporaryFile::Commit(bool sync) {
    if (fd_ < 0)
        return EBADF;
    // The close is attempted even after a failed fsync; the first error is the one returned.
    int error = sync && ::fsync(fd_) != 0 ? errno : 0;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    // Marked closed before the rename, so a later Discard never closes the descriptor twice.
    fd_ = -1;
    if (error == 0 && ::rename(name_.c_str(), target_.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(name_.c_str());
    // Cleared after a successful rename too, so Discard never unlinks the path the file was
    // renamed away from.
    name_.clear();
    return error;
}

void TemporaryFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!name_.empty()) {
        ::unlink(name_.c_str());
        name_.clear();
    }
}

int WriteThroughTemporary(const std::string& path, std::string_view bytes,
                          const WriteOptions& options) {
    TemporaryFile file;
    // Each early return lets the destructor's Discard remove the temporary file, which leaves
    // `path` untouched.
    if (const int error = file.Open(path, options.Pattern); error != 0)
        return error;
    if (options.Mode && ::fchmod(file.Descriptor(), *options.Mode) != 0)
        return errno;
    if (const int error = file.Write(bytes); error != 0)
        return error;
    // A Finish that fails without setting errno still reports an error, as EIO.
    if (options.Finish && !options.Finish(file.Descriptor()))
        return errno != 0 ? errno : EIO;
    return file.Commit(options.Sync);
}

std::size_t Utf8Sequence(std::string_view bytes, std::size_t at, char32_t& point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    char32_t min;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads C0 and C1 are refused outright, since they could only start overlong two-byte
        // forms.
        length = 2, point = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end returns 0.
    if (at + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(at + k);
        if ((c & 0xC0) != 0x80)
            return 0;
        // E2 82 AC: point starts at 2, becomes 0x82, then 0x20AC, and the length is 3.
        point = (point << 6) | (c & 0x3F);
    }
    // The minimum refuses overlong longer forms (E0 80 80 decodes to 0); F4 90 and above decode
    // past 0x10FFFF.
    if (point < min || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return 0;
    return length;
}

bool IsUtf8(std::string_view bytes) {
    char32_t point = 0;
    // An empty text has no sequences and counts as UTF-8.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8Sequence(bytes, at, point);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t point) {
    // The branch is chosen by size alone: 0xE9 is written as C3 A9.
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

} // namespace vireo
