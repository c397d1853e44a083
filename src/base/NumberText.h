#pragma once
// How Vireo reads numbers out of texts and writes numbers as texts. Every
// subsystem goes through these so that a coordinate, a speed or a length is
// read and written the same way everywhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace vireo {

// The leading-number reading of a text: blanks, tabs and line feeds are
// skipped wherever they stand; then an optional sign, digits with at most one
// "." and an optional exponent ("e"/"E", optional sign, digits) are read up to
// the first character that cannot continue the number. "." is always the
// decimal point. A text without a number reads as 0. Never throws.
double NumericValue(std::string_view text);

// Whole numbers as plain digits, "-" in front when negative.
std::string IntegerText(long long value);

// The general number format: whole values as plain digits; others with up to
// 15 significant digits, trailing zeros dropped, and `decimalSeparator` as the
// decimal mark. Very small or very large values use the exponent form
// ("1E-05", "1.5E+20"). Negative zero prints as "0"; NaN and infinities print
// as "0" too, since no reading of ours can produce them from a text.
std::string GeneralNumberText(double value, char decimalSeparator = '.');
// The same into `out`, reusing its storage (for loops over every slot).
void GeneralNumberText(double value, char decimalSeparator, std::string& out);

// The general number format of `value` with "." as its decimal mark, cut
// after six decimals (what follows the mark, an exponent's letters
// included), appended to `out`: 25.0589833333333 gives "25.058983", 25.5
// gives "25.5", 1.2345E-05 gives "1.2345E-". False, and nothing appended,
// when the format has no decimal mark: whole values, 0, "1E-05", NaN and
// infinities.
bool AppendCutSixDecimals(std::string& out, double value);

// Display texts write numbers from 0 to 9 with a leading "0": "07", "59",
// "100". The Append form adds to `out` without a temporary.
std::string TwoDigitText(long long value);
void AppendTwoDigitText(std::string& out, long long value);

// A whole number of seconds as minutes ":" seconds, both in two-digit text:
// 185 gives "03:05", 6000 gives "100:00". Below 0 counts as 0.
std::string MinutesSecondsText(long long seconds);

// The decimal separator of the user's locale (LC_NUMERIC from the
// environment), "." when it cannot be determined.
char UserDecimalSeparator();

} // namespace vireo
