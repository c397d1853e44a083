#include "NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace vireo {

namespace {

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double NumericValue(std::string_view text) {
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
        const int n = std::snprintf(buffer + used, sizeof buffer - used, "e%ld", extraIntegerDigits);
        if (n > 0 && used + static_cast<std::size_t>(n) < sizeof buffer)
            used += static_cast<std::size_t>(n);
    }
    buffer[used] = '\0';

    // strtod follows LC_NUMERIC; ours is always ".", so parse in the C locale.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = cLocale ? strtod_l(buffer, nullptr, cLocale) : std::strtod(buffer, nullptr);
    return value;
}

std::string IntegerText(long long value) { return std::to_string(value); }

std::string GeneralNumberText(double value, char decimalSeparator) {
    if (!std::isfinite(value) || value == 0.0)
        return "0";
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return IntegerText(static_cast<long long>(value));

    char buffer[64];
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    if (previous)
        uselocale(previous);

    std::string text(buffer);
    if (decimalSeparator != '.') {
        for (char& c : text)
            if (c == '.')
                c = decimalSeparator;
    }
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
