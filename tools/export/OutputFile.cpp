#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file mode mask as the kernel tells it (Linux 4.7 on). The
// umask call would have to set it to learn it, for a moment and for every
// thread at once: a file another thread (the window's) makes meanwhile would
// get the wrong mode. nullopt when it cannot be read: the file stays private.
std::optional<mode_t> CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        const char* text = line.c_str() + 6;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(text, &end, 8);
        if (end == text || mask > 0777)
            return std::nullopt;
        return static_cast<mode_t>(mask);
    }
    return std::nullopt;
}

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    Discard();
}

std::string OutputFile::Open() {
    if (path_.empty() || path_.back() == '/')
        return "no file name";
    // A hidden name beside the target: the rename then stays in one file
    // system, and a file browser does not offer the half-written file.
    if (const int error = file_.Open(path_, FolderOf(path_) + "/." + BaseOf(path_) + ".XXXXXX");
        error != 0)
        return std::strerror(error);
    // The temporary file is private; the export gets the usual mode, set
    // on this file alone.
    if (const std::optional<mode_t> mask = CurrentUmask())
        ::fchmod(file_.Descriptor(), 0666 & ~*mask);

    buffer_ = std::make_unique<char[]>(kBufferBytes);
    stream_.rdbuf()->pubsetbuf(buffer_.get(), kBufferBytes);
    stream_.open(file_.Name(), std::ios::binary | std::ios::trunc);
    if (!stream_) {
        const std::string problem = std::strerror(errno);
        Discard();
        return problem;
    }
    return {};
}

std::string OutputFile::Commit() {
    if (file_.Descriptor() < 0)
        return "not open";
    stream_.flush();
    const bool written = static_cast<bool>(stream_);
    stream_.close();
    if (!written || stream_.fail()) {
        Discard();
        return "write error";
    }
    if (const int error = file_.Commit(true); error != 0)
        return std::strerror(error);
    return {};
}

void OutputFile::Discard() {
    if (stream_.is_open())
        stream_.close();
    file_.Discard();
}

} // namespace vireo
