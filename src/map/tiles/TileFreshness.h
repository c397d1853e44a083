#pragma once
// How long an online tile may be used without asking its server again, and
// when to ask a server again that failed.

#include <optional>
#include <string_view>

namespace vireo::tiles {

constexpr long long kDefaultFreshSeconds = 7LL * 24 * 60 * 60;

// When a tile answered at `now` (unix seconds) stops being fresh, from its
// Cache-Control, Expires and Date headers ("" when absent). max-age wins over
// Expires; no-cache and no-store give 0 (ask again before each use); a broken
// max-age or Expires counts as stale (now); an answer with none of these gets
// now + 7 days.
long long FreshUntil(long long now, std::string_view cacheControl, std::string_view expires,
                     std::string_view date);

// false when Cache-Control says no-store: the tile is shown, not kept.
bool MayStore(std::string_view cacheControl);

// An HTTP date (IMF-fixdate, RFC 850 or asctime form) as unix seconds.
std::optional<long long> ParseHttpDate(std::string_view text);

// A failed server is not asked again for a while: 5 s after the first
// failure, doubling with each one after it, at most 5 min; a success forgets
// them all. Times in milliseconds of any steady clock. Not locked: use it
// from one thread.
class Backoff {
public:
    static constexpr long long kFirstMs = 5'000;
    static constexpr long long kMostMs = 300'000;

    bool MayTry(long long nowMs) const;
    void Failed(long long nowMs);
    void Succeeded();
    // When the next try is allowed (0 when at once).
    long long RetryAtMs() const { return retryAtMs_; }

private:
    int failures_ = 0;
    long long retryAtMs_ = 0;
};

} // namespace vireo::tiles
