#pragma once
// The NMEA 0183 checksum: the XOR of every byte between "$" and "*".

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vireo {

// XOR of all bytes of `body`, eight at a time (the reader checks every
// sentence of a log with it).
inline unsigned NmeaChecksum(std::string_view body) {
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= body.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, body.data() + i, 8);
        wide ^= word;
    }
    for (; i < body.size(); ++i)
        wide ^= static_cast<unsigned char>(body[i]);
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    return static_cast<unsigned>(wide & 0xFFu);
}

// "$" + body + "*" + the checksum as two upper-case hexadecimal digits, as a
// receiver writes it (without the line end).
inline std::string NmeaSentence(std::string_view body) {
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", NmeaChecksum(body) & 0xFFu);
    std::string sentence;
    sentence.reserve(body.size() + 4);
    sentence += '$';
    sentence += body;
    sentence += tail;
    return sentence;
}

} // namespace vireo
