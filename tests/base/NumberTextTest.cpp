/*
 * Tests the helpers the program reads and writes numbers with. NumericValue takes the leading
 * number of a text, and GeneralNumberText writes a double with up to fifteen significant digits
 * and a chosen decimal mark. Small helpers pad, round, truncate and fit values to 16 bits. Each
 * test checks a fixed input against its expected result, and one parameterised suite lists texts
 * with the values read from them.
 */
#include "base/NumberText.h"
#include "base/Int16.h"
#include "base/Rounding.h"
#include "support/TestPreconditions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace vireo {
namespace {

struct ValueCase {
    const char* text;
    double expected;
};

class NumericValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueTest, ReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(NumericValue(GetParam().text), GetParam().expected) << GetParam().text;
}

// Blanks inside a number are skipped ("1 2 3" gives 123, "1e 5" gives 1e5), and a comma or a
// second point ends the number ("3,5" gives 3, "1.2.3" gives 1.2). An exponent with no digits is
// dropped ("7e+" gives 7), and a text with no digits gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueTest,
    ::testing::Values(ValueCase{"", 0}, ValueCase{"abc", 0}, ValueCase{"12", 12},
                      ValueCase{"  12.5xyz", 12.5}, ValueCase{"-3.25", -3.25}, ValueCase{"+7", 7},
                      ValueCase{"02.1234", 2.1234}, ValueCase{"1.2.3", 1.2}, ValueCase{".5", 0.5},
                      ValueCase{"-.5", -0.5}, ValueCase{"1 2 3", 123}, ValueCase{"\t\n4", 4},
                      ValueCase{"1e3", 1000}, ValueCase{"2.5E-1x", 0.25}, ValueCase{"7e", 7},
                      ValueCase{"7e+", 7}, ValueCase{"3,5", 3}, ValueCase{"-", 0},
                      ValueCase{".", 0}, ValueCase{"10.5,90.3", 10.5}, ValueCase{"000.0", 0},
                      ValueCase{"1e 5", 1e5}, ValueCase{"1.5e+ 2", 150}));

// A user whose locale writes "2,5": numbers are still read with ".", and
// written with the user's own separator. The locale comes from the
// environment, as for the program.
TEST(NumericValue, PointIsTheDecimalMarkWhateverTheLocale) {
    // The locale and LC_ALL are saved, and every value is measured before both are restored. The
    // checks therefore run only after the process is back in its own locale, whatever the results.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* previousAll = std::getenv("LC_ALL");
    const std::string keptAll = previousAll ? previousAll : "";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        VIREO_SKIP_OUTSIDE_CI("no de_DE.UTF-8 locale (scripts/install-deps makes one)");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const char separator = UserDecimalSeparator();
    const double read = NumericValue("2.5");
    const std::string written = GeneralNumberText(2.5, separator);
    if (previousAll)
        ::setenv("LC_ALL", keptAll.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_EQ(separator, ',');
    EXPECT_DOUBLE_EQ(read, 2.5);
    EXPECT_EQ(written, "2,5");
}

// A thousand nines must not collapse to a small value, and three hundred ones must equal the same
// digits written with an exponent. Leading zeros are skipped, and 1e-2001 underflows to 0.
TEST(NumericValue, VeryLongDigitRunsKeepTheirMagnitude) {
    EXPECT_GT(NumericValue(std::string(1000, '9')), 1e300);
    EXPECT_DOUBLE_EQ(NumericValue(std::string(300, '1')),
                     NumericValue("1." + std::string(299, '1') + "e299"));
    EXPECT_DOUBLE_EQ(NumericValue(std::string(5000, '0') + "5.5"), 5.5);
    EXPECT_DOUBLE_EQ(NumericValue("0." + std::string(2000, '0') + "1"), 0.0);
}

// 121.509463333333 keeps fifteen significant digits and rounds the rest away, and at that
// precision 0.1 + 0.2 reads 0.3. Both 0.00001 and 1.5e20 switch to the exponent form with a
// signed, two-digit exponent.
TEST(GeneralNumberText, WritesWholeNumbersPlainAndOthersWithFifteenDigits) {
    EXPECT_EQ(GeneralNumberText(25), "25");
    EXPECT_EQ(GeneralNumberText(-3), "-3");
    EXPECT_EQ(GeneralNumberText(-0.0), "0");
    EXPECT_EQ(GeneralNumberText(25.035390), "25.03539");
    EXPECT_EQ(GeneralNumberText(121.0 + ((30.5678 * 10000) / 60) / 10000), "121.509463333333");
    EXPECT_EQ(GeneralNumberText(0.1 + 0.2), "0.3");
    EXPECT_EQ(GeneralNumberText(-1.5, ','), "-1,5");
    EXPECT_EQ(GeneralNumberText(0.0001), "0.0001");
    EXPECT_EQ(GeneralNumberText(0.00001), "1E-05");
    EXPECT_EQ(GeneralNumberText(1.5e20), "1.5E+20");
    EXPECT_EQ(GeneralNumberText(2 * 0.0156), "0.0312");
}

TEST(TwoDigitText, LeadingZeroBelowTenOnly) {
    EXPECT_EQ(TwoDigitText(0), "00");
    EXPECT_EQ(TwoDigitText(7), "07");
    EXPECT_EQ(TwoDigitText(59), "59");
    EXPECT_EQ(TwoDigitText(100), "100");
    EXPECT_EQ(MinutesSecondsText(185), "03:05");
    EXPECT_EQ(MinutesSecondsText(6000), "100:00");
    EXPECT_EQ(MinutesSecondsText(-4), "00:00");
}

// Cut drops the fraction toward zero for either sign, and WholeSecond drops it from 3.999 to give
// 3.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(185.4), 185);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(Cut(-19.446), -19);
    EXPECT_EQ(Cut(19.446), 19);
    EXPECT_EQ(WholeSecond(3.999), 3);
}

// WrapAdd16 wraps as 16-bit two's complement, ToInt16 gives no value for 32768 or NaN, and
// ClampToInt16 saturates at 32767.
TEST(Int16, WrapsAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(WrapAdd16(32767, 1), -32768);
    EXPECT_EQ(WrapAdd16(-1, 1), 0);
    EXPECT_EQ(ToInt16(32767.0).value(), 32767);
    EXPECT_FALSE(ToInt16(32768.0).has_value());
    EXPECT_FALSE(ToInt16(0.0 / 0.0).has_value());
    EXPECT_EQ(ClampToInt16(1e9), 32767);
}

} // namespace
} // namespace vireo
