/*
 * Works out how long a fetched tile stays fresh from its Cache-Control, Expires and Date header
 * values, and paces retries to a failing server. FreshUntil parses Cache-Control through
 * ParseCacheControl and, when that has no max-age, turns Expires and Date into unix seconds with
 * ParseHttpDate, which rebuilds the calendar date through DaysFromCivil. MayStore reads only the
 * no-store flag. Backoff keeps a failure count and the earliest retry time, which Failed grows and
 * Succeeded clears.
 */
#include "map/tiles/TileFreshness.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace vireo::tiles {
namespace {

// The longest lifetime taken from a header; anything longer is this.
constexpr long long kMostSeconds = 2147483648LL;

// ASCII only; any other byte comes back unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strips only spaces and tabs, which is all the header values are expected to carry around their
// parts.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Case-insensitive only in `a`; `lowerB` must already be lowercase, as every literal passed here
// is.
bool Same(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != lowerB[i])
            return false;
    return true;
}

// hasMaxAge stays true even when the value is broken, so FreshUntil can tell a broken max-age
// (stale) from none at all (fall through to Expires).
struct Directives {
    bool noStore = false;
    bool noCache = false;
    bool hasMaxAge = false;
    std::optional<long long> maxAge; // empty when written wrong
};

Directives ParseCacheControl(std::string_view text) {
    Directives d;
    // Each comma-separated item is split once at its first '='; an empty or unknown item matches
    // no name and is skipped.
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        const std::string_view name = Trim(item.substr(0, equals));
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(item.substr(equals + 1));
        if (Same(name, "no-store")) {
            d.noStore = true;
        } else if (Same(name, "no-cache")) {
            d.noCache = true;
        } else if (Same(name, "max-age") && !d.hasMaxAge) {
            d.hasMaxAge = true;
            // Accepts the quoted form, e.g. max-age="60" reads as 60.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            long long seconds = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The value must be all digits: "60" gives 60, while "", "60s" or "+60" leave maxAge
            // empty. A digit run too long for long long gives kMostSeconds instead of failing.
            if (!value.empty() && end == value.data() + value.size() && seconds >= 0 &&
                (error == std::errc() || error == std::errc::result_out_of_range))
                d.maxAge = error == std::errc() ? std::min(seconds, kMostSeconds) : kMostSeconds;
        }
    }
    return d;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from March so that February, and its leap day, falls at the end of the year;
    // that is why January and February go with the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Accepts only a whole run of digits that fits an int; an empty text, stray characters or overflow
// give nullopt.
std::optional<int> Digits(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<long long> ParseHttpDate(std::string_view text) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    static constexpr std::string_view kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    // -1 marks a field not yet seen, so each field can be filled only once.
    int day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
    bool weekday = false;
    text = Trim(text);
    // Caps the work on an overlong header; every accepted date form is far shorter.
    if (text.size() > 64)
        return std::nullopt;
    while (!text.empty()) {
        // Splits at spaces, commas and hyphens, so "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday,
        // 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994" all reduce to the same tokens;
        // doubled spaces yield empty tokens that are skipped.
        const std::size_t cut = text.find_first_of(" ,-");
        const std::string_view token = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (token.empty())
            continue;
        if (token.find(':') != std::string_view::npos) {
            // Only the exact hh:mm:ss shape is taken, and only once.
            if (hour >= 0 || token.size() != 8 || token[2] != ':' || token[5] != ':')
                return std::nullopt;
            const auto h = Digits(token.substr(0, 2)), m = Digits(token.substr(3, 2)),
                       s = Digits(token.substr(6, 2));
            if (!h || !m || !s)
                return std::nullopt;
            hour = *h;
            minute = *m;
            second = *s;
        } else if (token.front() >= '0' && token.front() <= '9') {
            const auto value = Digits(token);
            if (!value)
                return std::nullopt;
            // The first number of one or two digits is the day; after that, a two- or four-digit
            // number is the year, and any other number rejects the whole date.
            if (token.size() <= 2 && day < 0) {
                day = *value;
            } else if (year < 0 && (token.size() == 2 || token.size() == 4)) {
                // Two-digit years pivot at 70: "94" is 1994 and "05" is 2005.
                year = token.size() == 2 ? (*value < 70 ? 2000 + *value : 1900 + *value) : *value;
            } else {
                return std::nullopt;
            }
        } else if (Same(token, "gmt") || Same(token, "utc")) {
            continue;
        } else {
            bool known = false;
            // A month must be exactly three letters and can appear only once; a second one falls
            // through to the weekday check and fails.
            for (int i = 0; i < 12 && !known; ++i)
                if (token.size() == 3 && Same(token, kMonths[i]) && month < 0)
                    month = i + 1, known = true;
            // A weekday is any token starting with a day's three letters ("Sun", "Sunday"), taken
            // once and never checked against the date.
            for (const std::string_view name : kDays)
                if (!known && !weekday && token.size() >= 3 && Same(token.substr(0, 3), name))
                    weekday = known = true;
            if (!known)
                return std::nullopt;
        }
    }
    static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A second of 60 allows a leap second. February is first allowed 29 days; the line below
    // rejects Feb 29 in common years.
    if (day < 1 || month < 1 || year < 1970 || year > 9999 || hour < 0 || hour > 23 ||
        minute > 59 || second > 60 || day > kMonthDays[month - 1])
        return std::nullopt;
    const long long days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // In a common year Feb 29 lands on the same day number as Mar 1, so the difference is 0:
    // 2023-02-29 fails, while 2024-02-29 differs by 1 and passes.
    if (month == 2 && day == 29 && DaysFromCivil(year, 3, 1) - days != 1)
        return std::nullopt;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

long long FreshUntil(long long now, std::string_view cacheControl, std::string_view expires,
                     std::string_view date) {
    const Directives d = ParseCacheControl(cacheControl);
    // 0 is earlier than any real `now`, so the tile is stale at once and fetched again before each
    // use.
    if (d.noStore || d.noCache)
        return 0;
    if (d.hasMaxAge)
        return d.maxAge ? now + *d.maxAge : now;
    if (!Trim(expires).empty()) {
        const std::optional<long long> until = ParseHttpDate(expires);
        if (!until)
            return now;
        // Expires against the server's own clock when it sent one.
        const std::optional<long long> sent = ParseHttpDate(date);
        // With Date 12:00 and Expires 13:00 the lifetime is 3600 s, added to the local `now`
        // whatever the local clock says. An Expires at or before Date gives `now`.
        const long long lifetime = std::min(*until - sent.value_or(now), kMostSeconds);
        return lifetime > 0 ? now + lifetime : now;
    }
    // Neither max-age nor Expires was present.
    return now + kDefaultFreshSeconds;
}

bool MayStore(std::string_view cacheControl) {
    // Only no-store forbids keeping a tile; no-cache still lets it be stored.
    return !ParseCacheControl(cacheControl).noStore;
}

bool Backoff::MayTry(long long nowMs) const {
    // With no failures the retry time is ignored.
    return failures_ == 0 || nowMs >= retryAtMs_;
}

void Backoff::Failed(long long nowMs) {
    // Capping the count at 20 keeps the shift small enough for long long. Waits run 5 s, 10 s, 20
    // s, 40 s, 80 s, 160 s, and from the seventh failure on the 320 s value is cut to 300 s.
    failures_ = std::min(failures_ + 1, 20);
    const long long wait = std::min(kFirstMs << (failures_ - 1), kMostMs);
    retryAtMs_ = nowMs + wait;
}

void Backoff::Succeeded() {
    // Clearing both fields makes RetryAtMs() read 0 again.
    failures_ = 0;
    retryAtMs_ = 0;
}

} // namespace vireo::tiles
