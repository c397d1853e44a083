// How long an online tile is used before its server is asked again, and how
// long a failed server is left alone.

#include "map/tiles/TileFreshness.h"

#include <gtest/gtest.h>

namespace vireo::tiles {
namespace {

constexpr long long kNow = 1'700'000'000; // Tue, 14 Nov 2023 22:13:20 GMT
// FreshUntil works in whole seconds on the same clock as kNow, so a day of freshness is kNow +
// kDay.
constexpr long long kDay = 86'400;

// The cases expect these rules: no-cache or no-store gives 0 whatever else is sent; max-age wins
// over Expires and is read case-blind, with blanks or quotes around it; a bad, negative or zero
// max-age, or a past or unreadable Expires, gives kNow, stale at once; a max-age too large to read
// is cut to 2147483648 seconds; with no lifetime at all a tile keeps a week.
TEST(FreshUntil, CachingHeaders) {
    const struct {
        const char* cacheControl;
        const char* expires;
        const char* date;
        // 0 is a result apart from kNow: only the no-cache and no-store cases expect it.
        long long until;
    } cases[] = {
        {"max-age=3600", "", "", kNow + 3600},
        {"public, max-age=604800, stale-while-revalidate=86400", "", "", kNow + 7 * kDay},
        {"MAX-AGE = 60", "", "", kNow + 60},
        {"max-age=\"120\"", "", "", kNow + 120},
        {"max-age=0", "", "", kNow},
        {"max-age=soon", "", "", kNow},
        {"max-age=-5", "", "", kNow},
        {"max-age=99999999999999999999999", "", "", kNow + 2147483648LL},
        {"max-age=100", "Wed, 15 Nov 2023 22:13:20 GMT", "", kNow + 100},
        {"no-cache", "", "", 0},
        {"max-age=3600, no-cache", "", "", 0},
        {"No-Store", "Wed, 15 Nov 2023 22:13:20 GMT", "", 0},
        {"", "Wed, 15 Nov 2023 22:13:20 GMT", "", kNow + kDay},
        // Against the server's clock: it says a day, though ours is an hour ahead.
        {"", "Wed, 15 Nov 2023 21:13:20 GMT", "Tue, 14 Nov 2023 21:13:20 GMT", kNow + kDay},
        {"", "Mon, 13 Nov 2023 22:13:20 GMT", "", kNow},
        {"", "0", "", kNow},
        {"", "", "Tue, 14 Nov 2023 22:13:20 GMT", kNow + 7 * kDay},
        {"public", "", "", kNow + 7 * kDay},
        {"", "", "", kNow + 7 * kDay},
    };
    // The streamed headers name the failing case, since EXPECT_EQ alone shows only the two
    // numbers.
    for (const auto& c : cases)
        EXPECT_EQ(FreshUntil(kNow, c.cacheControl, c.expires, c.date), c.until)
            << "Cache-Control: " << c.cacheControl << " | Expires: " << c.expires
            << " | Date: " << c.date;
}

// no-cache and max-age=0 limit reuse but not storing; no-store, here beside private, forbids
// keeping the tile.
TEST(FreshUntil, MayStore) {
    EXPECT_TRUE(MayStore(""));
    EXPECT_TRUE(MayStore("no-cache, max-age=0"));
    EXPECT_FALSE(MayStore("private, no-store"));
}

// The same instant is written in all three HTTP date forms, the short one with a two-digit year.
// Dates that do not exist give nullopt rather than rolling into the next day or month: a leap day
// in a common year, the 31st of a 30-day month, hour 25. An unknown month, a missing time, a bare
// number and empty text give nullopt too.
TEST(ParseHttpDate, TheThreeForms) {
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Thu, 29 Feb 2024 00:00:00 GMT", 1709164800},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Wed, 29 Feb 2023 00:00:00 GMT", std::nullopt},
        {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseHttpDate(text), value) << text;
}

// Times here are milliseconds. The first wait is 5'000 and each further failure doubles it
// (10'000, 20'000 … 160'000) until it stops at 300'000, five minutes.
TEST(Backoff, WaitsDoubleUpToFiveMinutes) {
    Backoff backoff;
    // A new Backoff lets the first try through at once.
    EXPECT_TRUE(backoff.MayTry(0));
    const struct {
        long long failedAt;
        long long retryAt; // not before, but at
    } failures[] = {
        {1'000, 6'000},     {6'000, 16'000},    {16'000, 36'000},
        {36'000, 76'000},   {76'000, 156'000},  {156'000, 316'000},
        {316'000, 616'000}, {616'000, 916'000}, {916'000, 1'216'000},
    };
    // Each failure is checked one millisecond before its retry time and at it, so the wait must be
    // exact, not just long enough.
    for (const auto& f : failures) {
        backoff.Failed(f.failedAt);
        EXPECT_FALSE(backoff.MayTry(f.retryAt - 1)) << f.failedAt;
        EXPECT_TRUE(backoff.MayTry(f.retryAt)) << f.failedAt;
    }
    // Success forgets the wait: 916'001 lies before the last retry time of 1'216'000, yet it is
    // allowed.
    backoff.Succeeded();
    EXPECT_TRUE(backoff.MayTry(916'001));
    // The next failure starts the doubling over at 5'000.
    backoff.Failed(2'000'000);
    EXPECT_FALSE(backoff.MayTry(2'004'999));
    EXPECT_TRUE(backoff.MayTry(2'005'000));
}

} // namespace
} // namespace vireo::tiles
