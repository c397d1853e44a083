#pragma once
// The lines of a drive's other recordings on the map, each side log read
// once and kept while it stays as it was (the same size and time of last
// change): loading the next recording of a drive reads no side log again.

#include "track/LogReader.h"
#include "track/MapTrack.h"
#include "track/TrackStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vireo {

class DriveLines {
public:
    DriveLines();

    // The line of the side log at `path` of a recording of `seconds`: its
    // places with their seconds; empty when the log cannot be read or has
    // no place.
    const std::vector<RoutePlace>& Line(const std::string& path, std::int16_t seconds);

    // How many side logs were read so far (not taken from what is kept).
    long long Reads() const { return reads_; }

private:
    struct Kept {
        long long Size = -1;
        long long ChangedNs = 0;
        std::int16_t Seconds = 0;
        std::vector<RoutePlace> Line;
    };
    // A drive of 3001 recordings fits; beyond, everything is read afresh.
    static constexpr std::size_t kMaxKept = 4096;

    std::unordered_map<std::string, Kept> kept_;
    std::unique_ptr<TrackStore> store_;
    LogReader reader_;
    long long reads_ = 0;
};

} // namespace vireo
