#include "map/tiles/TileFreshness.h"

namespace vireo::tiles {
long long FreshUntil(long long now, std::string_view, std::string_view, std::string_view) {
    return now + kDefaultFreshSeconds;
}
bool MayStore(std::string_view) {
    return true;
}
std::optional<long long> ParseHttpDate(std::string_view) {
    return std::nullopt;
}
bool Backoff::MayTry(long long nowMs) const {
    return failures_ == 0 || nowMs >= retryAtMs_;
}
void Backoff::Failed(long long nowMs) {
    ++failures_;
    retryAtMs_ = nowMs + kFirstMs;
}
void Backoff::Succeeded() {
    failures_ = 0;
    retryAtMs_ = 0;
}
} // namespace vireo::tiles
