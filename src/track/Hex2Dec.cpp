#include "track/Hex2Dec.h"

namespace vireo {

namespace {

int DigitValue(char c, int previous) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return previous;
}

} // namespace

std::int32_t Hex2Dec(std::string_view text) {
    // Unsigned arithmetic wraps instead of overflowing, which gives texts of
    // eight or more digits a defined result; up to seven digits it is exact.
    std::uint32_t value = 0;
    int digit = 0;
    for (const char c : text) {
        digit = DigitValue(c, digit);
        value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    const auto asSigned = static_cast<std::int32_t>(value);
    if (asSigned > 127)
        return static_cast<std::int32_t>(0u - ((value ^ 255u) + 1u));
    return asSigned;
}

} // namespace vireo
