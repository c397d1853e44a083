#pragma once
// Counters, seconds and sizes that the window keeps as 16-bit signed values.
// Arithmetic on them wraps around like the hardware does instead of invoking
// undefined behaviour, and conversions that cannot fit say so.

#include <cmath>
#include <cstdint>
#include <optional>

namespace vireo {

// a + b in 16 bits, wrapping from 32767 to -32768.
constexpr std::int16_t WrapAdd16(std::int16_t a, int b) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) + static_cast<unsigned>(b)));
}

// The value as a 16-bit signed integer when it fits, nothing otherwise (also
// for NaN). The value is taken as it is; round it first where needed.
inline std::optional<std::int16_t> ToInt16(double value) {
    if (!(value >= -32768.0 && value <= 32767.0))
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// Clamps into the 16-bit range; NaN gives 0.
inline std::int16_t ClampToInt16(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= -32768.0)
        return INT16_MIN;
    if (value >= 32767.0)
        return INT16_MAX;
    return static_cast<std::int16_t>(value);
}

} // namespace vireo
