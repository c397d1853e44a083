#pragma once
// SHA-256 of files and bytes through Nettle (the hash the manifest and
// `sha256sum` share), as lower-case hexadecimal.

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace vireo {

std::string Sha256Hex(std::string_view bytes);

struct FileDigest {
    std::string Sha256;     // "" when the file could not be read to its end
    std::uint64_t Size = 0; // bytes read
    std::string Problem;    // why not, "" when it was
};

// Reads the file once, in large blocks; stops early ("cancelled") when
// `stop` is requested.
FileDigest FileSha256(const std::string& path, std::stop_token stop = {});

} // namespace vireo
