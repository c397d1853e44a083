/*
 * Hashes bytes or a whole file with Nettle's SHA-256 and returns the 32-byte digest as 64
 * lower-case hexadecimal characters. The file is read through one 1 MiB heap buffer, and the stop
 * token is checked before each read, so a cancel takes effect between blocks.
 */
#include "clip/Sha256.h"

#include <nettle/sha2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vireo {

namespace {

// Each byte becomes two characters, high nibble first: 0xA7 gives "a7".
std::string Hex(const std::uint8_t* digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < SHA256_DIGEST_SIZE; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

} // namespace

std::string Sha256Hex(std::string_view bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
    return Hex(digest);
}

FileDigest FileSha256(const std::string& path, std::stop_token stop) {
    FileDigest result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.Problem = std::strerror(errno);
        return result;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t kBlock = 1 << 20;
    const auto buffer = std::make_unique<std::uint8_t[]>(kBlock);
    sha256_ctx ctx;
    sha256_init(&ctx);
    while (true) {
        if (stop.stop_requested()) {
            result.Problem = "cancelled";
            break;
        }
        const ssize_t got = ::read(fd, buffer.get(), kBlock);
        if (got < 0) {
            // An interrupted read consumed nothing, so it is simply retried.
            if (errno == EINTR)
                continue;
            result.Problem = std::strerror(errno);
            break;
        }
        // Zero bytes means end of file; an empty file still gets the digest of no input.
        if (got == 0)
            break;
        sha256_update(&ctx, static_cast<std::size_t>(got), buffer.get());
        result.Size += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    // The digest is made only when the loop reached end of file, so a cancel or a read error
    // leaves Sha256 empty while Size keeps the bytes hashed so far.
    if (result.Problem.empty()) {
        std::uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
        result.Sha256 = Hex(digest);
    }
    return result;
}

} // namespace vireo
