/*
 * Returns a side log's route line from a per-path cache checked against file size, change time in
 * nanoseconds and recording length, so one reused track store reads a log only on a miss.
 */
#include "track/DriveLines.h"

#include <algorithm>
#include <sys/stat.h>

namespace vireo {

DriveLines::DriveLines() : store_(std::make_unique<TrackStore>()) {}

const std::vector<RoutePlace>& DriveLines::Line(const std::string& path, std::int16_t seconds) {
    struct stat info {};
    const bool known = ::stat(path.c_str(), &info) == 0;
    const long long size = known ? static_cast<long long>(info.st_size) : -1;
    const long long changed =
        known ? static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec
              : 0;
    // A hit also needs the file to exist now; any mismatch rebuilds the entry below.
    if (const auto at = kept_.find(path); at != kept_.end() && known && at->second.Size == size &&
                                          at->second.ChangedNs == changed &&
                                          at->second.Seconds == seconds)
        return at->second.Line;
    // At the bound every entry is dropped at once, not just one.
    if (kept_.size() >= kMaxKept)
        kept_.clear();
    Kept& kept = kept_[path];
    kept = Kept{size, changed, seconds, {}};
    ++reads_;
    store_->ResetForLoad();
    // A negative length is read as 0; the line stays empty when the log is missing or unreadable.
    if (known && reader_.Read(path, std::max<std::int16_t>(0, seconds), *store_).Readable)
        kept.Line = DriveLinePart(*store_, store_->GpsCount - 1);
    if (!known)
        kept.Size = -2; // never matches: a log that appears is read then
    return kept.Line;
}

} // namespace vireo
