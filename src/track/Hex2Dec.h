#pragma once
// The G-sensor axes are written by the recorder as one signed byte in two
// hexadecimal digits; Hex2Dec turns such a text into its value.

#include <cstdint>
#include <string_view>

namespace vireo {

// Reads `text` as hexadecimal digits ("0"-"9", "A"-"F", "a"-"f"); any other
// character repeats the digit before it (0 at the start). A value above 127 is
// then taken as a two's-complement byte: -((value XOR 255) + 1), so "7F" is
// 127, "80" is -128, "FF" is -1, "1FF" is -257. Texts of up to 7 characters
// give exact results; longer ones are computed modulo 2^32 (a defined
// result, not an overflow), the sign step then applying to the 32-bit value.
std::int32_t Hex2Dec(std::string_view text);

} // namespace vireo
