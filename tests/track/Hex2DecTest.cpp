#include "track/Hex2Dec.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

TEST(Hex2Dec, ReadsSignedBytesAndRepeatsDigitsForOtherCharacters) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"7F", 127},
        {"80", -128},
        {"FF", -1},
        {"00", 0},
        {"", 0},
        {"F?", -1},
        {"?5", 5},
        {"ff", -1},
        {"1FF", -257},
        {"100", -512},
        {"0A", 10},
        {"??", 0},
        {"7FFFFFF", -((0x7FFFFFF ^ 255) + 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex2Dec(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Hex2Dec, LongTextsHaveADefinedResult) {
    // Eight or more digits wrap modulo 2^32 instead of overflowing; the
    // sanitizer build would stop here on undefined behaviour.
    EXPECT_EQ(Hex2Dec("FFFFFFFF"), -1);
    EXPECT_EQ(Hex2Dec("100000000"), 0);
    EXPECT_EQ(Hex2Dec("7FFFFFFF"), static_cast<std::int32_t>(0u - ((0x7FFFFFFFu ^ 255u) + 1u)));
    (void)Hex2Dec(std::string(100000, 'F'));
}

} // namespace
} // namespace vireo
