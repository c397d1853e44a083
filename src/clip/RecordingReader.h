#pragma once
// Reads the packets of one recording for the clip: opened as the recorder's
// container only (ASF, a local file), its first video and audio streams,
// and one piece of it at a time, from the key frame at or before the
// piece's start to its end, in file order. What it held (first and last
// second, damaged stretches) comes back as a PieceHeld for the cut's
// arithmetic. FFmpeg's types stay inside the clip library.

#include "clip/ClipCut.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

extern "C" {
struct AVFormatContext;
struct AVPacket;
struct AVStream;
}

namespace vireo {

// Quiets FFmpeg's own messages about damaged input (once per process): a
// cut short recording is expected, and the clip reports it in its own words.
void QuietFfmpegLog();

// One packet of a piece: its stream (video or audio) and its second in the
// recording (from the recording's first packet).
struct RecordingPacket {
    AVPacket* Packet = nullptr;
    bool Video = false;
    double Second = 0;   // presentation time
    double Duration = 0; // its length in seconds (a frame's for video without one)
};

class RecordingReader {
public:
    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Opens the recording; "" or why it cannot be read. Reading stops as
    // soon as `stop` is requested.
    std::string Open(const std::string& path, std::stop_token stop = {});

    AVFormatContext* Context() const { return ctx_; }
    AVStream* VideoStream() const;
    AVStream* AudioStream() const;
    // The stream time (seconds) that RecordingPacket::Second counts from.
    double Zero() const { return zero_; }

    // Calls `take` for every video and audio packet from the key frame at or
    // before `from` (every packet before it is left out) up to `to` (seconds
    // in the recording; packets at or after `to` are not taken). `take`
    // returns false to stop (cancel or a write error). Call once per open.
    using Take = std::function<bool(const RecordingPacket&)>;
    PieceHeld ReadPiece(double from, double to, const Take& take);

    // The reason ReadPiece stopped early, "" when it read to the end or to `to`.
    const std::string& StopReason() const { return stopReason_; }

private:
    double SecondOf(const AVStream* stream, long long timestamp) const;

    AVFormatContext* ctx_ = nullptr;
    int video_ = -1;
    int audio_ = -1;
    double zero_ = 0; // the recording's first presentation time, seconds
    double frameSeconds_ = 0.04;
    std::stop_token stop_;
    std::string stopReason_;
};

// FFmpeg's message for an error code ("No space left on device").
std::string FfmpegError(int code);

} // namespace vireo
