#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace vireo {

namespace {

bool isSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

double NumericValue(std::string_view text) {
    // The usual text ("2502.1234", "-3", "10.5") is one run of number
    // characters: from_chars reads it in place. Everything else (a "+", a
    // blank inside the number, no number at all) takes the general path.
    {
        std::size_t start = 0;
        while (start < text.size() && isSkipped(text[start]))
            ++start;
        const char* first = text.data() + start;
        const char* last = text.data() + text.size();
        const char* digits = (first != last && *first == '-') ? first + 1 : first;
        if (digits != last && (isDigit(*digits) || *digits == '.')) {
            double value = 0.0;
            const auto r = std::from_chars(first, last, value);
            if (r.ec == std::errc() &&
                (r.ptr == last || (!isSkipped(*r.ptr) && *r.ptr != 'e' && *r.ptr != 'E')))
                return value;
        }
    }

    // Collect the characters of the number into a small buffer for strtod,
    // which then does the exact decimal-to-binary conversion. The buffer is
    // bounded: digits past its size cannot change a double anyway except for
    // the exponent of the value, which we track through `extraIntegerDigits`.
    char buffer[400];
    std::size_t used = 0;
    long extraIntegerDigits = 0;
    // Room is kept at the end for the exponent that is appended below.
    constexpr std::size_t kMantissaRoom = sizeof buffer - 32;
    auto put = [&](char c) {
        if (used >= kMantissaRoom)
            return false;
        buffer[used++] = c;
        return true;
    };

    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && isSkipped(text[i]))
            ++i;
    };

    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        put(text[i]);
        ++i;
    }
    bool anyDigit = false;
    bool seenPoint = false;
    bool anyNonZero = false;
    for (;; ++i) {
        skip();
        if (i >= text.size())
            break;
        const char c = text[i];
        if (isDigit(c)) {
            const bool leadingZero = c == '0' && !seenPoint && !anyNonZero;
            anyDigit = true;
            anyNonZero = anyNonZero || c != '0';
            if (leadingZero)
                continue; // they carry no value and would only fill the buffer
            if (!put(c) && !seenPoint)
                ++extraIntegerDigits;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            put('.');
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;

    // Exponent: only when at least one digit follows the letter and sign.
    skip();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        while (j < text.size() && isSkipped(text[j]))
            ++j;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negative = text[j] == '-';
            ++j;
        }
        long exponent = 0;
        bool expDigit = false;
        for (; j < text.size(); ++j) {
            if (isSkipped(text[j]))
                continue;
            if (!isDigit(text[j]))
                break;
            expDigit = true;
            if (exponent < 100000)
                exponent = exponent * 10 + (text[j] - '0');
        }
        if (expDigit)
            extraIntegerDigits += negative ? -exponent : exponent;
    }
    if (extraIntegerDigits != 0) {
        const int n =
            std::snprintf(buffer + used, sizeof buffer - used, "e%ld", extraIntegerDigits);
        if (n > 0 && used + static_cast<std::size_t>(n) < sizeof buffer)
            used += static_cast<std::size_t>(n);
    }
    buffer[used] = '\0';

    // from_chars always reads "." as the decimal point. It leaves values that
    // overflow or underflow to us; strtod in the C locale gives them their
    // infinity or zero.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const char* first = buffer[0] == '+' ? buffer + 1 : buffer;
    double value = 0.0;
    const auto r = std::from_chars(first, buffer + used, value);
    if (r.ec != std::errc())
        value = cLocale ? strtod_l(buffer, nullptr, cLocale) : std::strtod(buffer, nullptr);
    return value;
}

std::string IntegerText(long long value) {
    return std::to_string(value);
}

namespace {

// The general number format of a value that is not whole (or too large to be
// written as a whole number) into `buffer`, "." as its decimal mark; returns
// its end. to_chars in the general format with a precision is printf's
// "%.15g", without its dependence on the C locale.
char* GeneralFraction(double value, char (&buffer)[64]) {
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (char* c = buffer; c != r.ptr; ++c)
        if (*c == 'e')
            *c = 'E';
    return r.ptr;
}

// True when the general format writes `value` as plain digits, or as "0".
bool IsWrittenWhole(double value) {
    return !std::isfinite(value) || value == 0.0 ||
           (value == std::trunc(value) && std::fabs(value) < 1e15);
}

} // namespace

void GeneralNumberText(double value, char decimalSeparator, std::string& out) {
    if (!std::isfinite(value) || value == 0.0) {
        out.assign("0");
        return;
    }
    if (IsWrittenWhole(value)) {
        char digits[24];
        const auto whole =
            std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
        out.assign(digits, whole.ptr);
        return;
    }
    char buffer[64];
    char* const end = GeneralFraction(value, buffer);
    for (char* c = buffer; c != end; ++c)
        if (*c == '.')
            *c = decimalSeparator;
    out.assign(buffer, end);
}

bool AppendCutSixDecimals(std::string& out, double value) {
    if (IsWrittenWhole(value))
        return false;
    char buffer[64];
    const std::string_view text(buffer,
                                static_cast<std::size_t>(GeneralFraction(value, buffer) - buffer));
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos)
        return false; // an exponent form of one digit: "1E-05"
    out.append(text.substr(0, point + 1));
    out.append(text.substr(point + 1, 6));
    return true;
}

std::string GeneralNumberText(double value, char decimalSeparator) {
    std::string text;
    GeneralNumberText(value, decimalSeparator, text);
    return text;
}

void AppendTwoDigitText(std::string& out, long long value) {
    if (value >= 0 && value <= 9)
        out.push_back('0');
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

std::string TwoDigitText(long long value) {
    std::string text;
    AppendTwoDigitText(text, value);
    return text;
}

std::string MinutesSecondsText(long long seconds) {
    const long long s = seconds < 0 ? 0 : seconds;
    std::string text;
    AppendTwoDigitText(text, s / 60);
    text.push_back(':');
    AppendTwoDigitText(text, s % 60);
    return text;
}

char UserDecimalSeparator() {
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!user)
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    const char separator = (radix && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
    freelocale(user);
    return separator;
}

} // namespace vireo
