#include "playback/MediaProbe.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace vireo {

namespace {

using Clock = std::chrono::steady_clock;

// FFmpeg polls this during blocking reads; returning 1 aborts the read, so a
// stalled medium cannot hold the UI thread longer than the deadline.
int PastDeadline(void* opaque) {
    const auto* deadline = static_cast<const Clock::time_point*>(opaque);
    return Clock::now() > *deadline ? 1 : 0;
}

bool IsAudioOrVideo(const AVStream* stream) {
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// The container's own length when it states one, otherwise the longest audio
// or video stream. FFmpeg-written ASF files state no overall length but carry
// one per stream in the header; reading that avoids the costly stream probe.
double KnownDuration(const AVFormatContext* ctx) {
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        return static_cast<double>(ctx->duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* stream = ctx->streams[i];
        if (!IsAudioOrVideo(stream) || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
            continue;
        const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        if (seconds > longest)
            longest = seconds;
    }
    return longest;
}

bool HasAudioOrVideo(const AVFormatContext* ctx) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (IsAudioOrVideo(ctx->streams[i]))
            return true;
    return false;
}

// A recording cut short (power lost while the recorder wrote it) states no
// length, but what is there still plays. Its length is where its last packet
// ends: seek towards an impossibly late time, which lands on the last key
// frame, and read on to the end of the file.
double LengthOfWhatIsThere(AVFormatContext* ctx) {
    constexpr int kMaxPackets = 20000;
    if (av_seek_frame(ctx, -1, std::numeric_limits<std::int64_t>::max() / 4, AVSEEK_FLAG_BACKWARD) <
        0)
        return 0;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
        return 0;
    double end = 0;
    for (int i = 0; i < kMaxPackets && av_read_frame(ctx, packet) >= 0; ++i) {
        const AVStream* stream = ctx->streams[packet->stream_index];
        if (IsAudioOrVideo(stream) && packet->pts != AV_NOPTS_VALUE) {
            const double packetEnd =
                static_cast<double>(packet->pts + std::max<std::int64_t>(packet->duration, 0)) *
                av_q2d(stream->time_base);
            end = std::max(end, packetEnd);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    const double start = ctx->start_time == AV_NOPTS_VALUE
                             ? 0.0
                             : static_cast<double>(ctx->start_time) / AV_TIME_BASE;
    return end - std::max(start, 0.0);
}

// What a recorder writes: Advanced Systems Format and nothing else. Naming
// the container keeps libavformat from guessing one, so a file named like a
// recording that holds a playlist (HLS, m3u), a concat list, an SDP
// description or any other format that points at further files or streams
// is refused at its first bytes instead of being followed.
constexpr const char* kRecordingFormat = "asf";

// How much of a file the probe may read to learn its streams, and for how
// long of their time: a damaged file cannot make it read (and hold) more.
constexpr const char* kMaxProbeBytes = "2000000";
constexpr const char* kMaxAnalyzeMicroseconds = "5000000";

struct InputCloser {
    AVFormatContext* ctx;
    ~InputCloser() { avformat_close_input(&ctx); }
};

} // namespace

namespace {

// Opens the local file at `path` as a recording (see DurationSeconds);
// nullptr when it cannot be. The deadline is the caller's, alive while
// the file is open.
AVFormatContext* OpenRecording(const std::string& path, Clock::time_point& deadline) {
    // Only regular files: a FIFO or device would block, a folder cannot
    // play, and a path that looks like a URL must never reach the network.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return nullptr;
    const std::string url = "file:" + absolute.string();

    // Damaged files are expected here (half-written recordings); FFmpeg's
    // complaints about them would only flood the terminal.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;

    AVFormatContext* ctx = avformat_alloc_context();
    if (ctx == nullptr)
        return nullptr;
    ctx->interrupt_callback.callback = PastDeadline;
    ctx->interrupt_callback.opaque = &deadline;

    const AVInputFormat* format = av_find_input_format(kRecordingFormat);
    if (format == nullptr) {
        avformat_free_context(ctx);
        return nullptr;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kRecordingFormat, 0);
    av_dict_set(&options, "probesize", kMaxProbeBytes, 0);
    av_dict_set(&options, "analyzeduration", kMaxAnalyzeMicroseconds, 0);
    const int opened = avformat_open_input(&ctx, url.c_str(), format, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // avformat_open_input has freed ctx
    return ctx;
}

} // namespace

double MediaProbe::DurationSeconds(const std::string& path, int timeoutMs) {
    try {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        AVFormatContext* ctx = OpenRecording(path, deadline);
        if (ctx == nullptr)
            return 0;
        InputCloser closer{ctx};

        double seconds = KnownDuration(ctx);
        if (seconds <= 0 && avformat_find_stream_info(ctx, nullptr) >= 0)
            seconds = KnownDuration(ctx);
        if (seconds <= 0 && HasAudioOrVideo(ctx))
            seconds = LengthOfWhatIsThere(ctx);
        if (!HasAudioOrVideo(ctx) || !std::isfinite(seconds) || seconds <= 0)
            return 0;
        return seconds;
    } catch (...) {
        return 0;
    }
}

double MediaProbe::PictureEndSeconds(const std::string& path, int timeoutMs) {
    try {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        AVFormatContext* ctx = OpenRecording(path, deadline);
        if (ctx == nullptr)
            return 0;
        InputCloser closer{ctx};
        const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video < 0)
            return 0;
        const AVStream* stream = ctx->streams[video];
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        double interval = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
        // From the last key frame on (an impossibly late time lands there)
        // to the end of the file.
        constexpr int kMaxPackets = 20000;
        if (av_seek_frame(ctx, video, std::numeric_limits<std::int64_t>::max() / 4,
                          AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(ctx, -1, std::numeric_limits<std::int64_t>::max() / 4,
                          AVSEEK_FLAG_BACKWARD);
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr)
            return 0;
        double last = -1, before = -1;
        for (int i = 0; i < kMaxPackets && av_read_frame(ctx, packet) >= 0; ++i) {
            if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE) {
                const double at = static_cast<double>(packet->pts) * av_q2d(stream->time_base);
                if (at > last) {
                    before = last;
                    last = at;
                } else if (at > before && at < last) {
                    before = at;
                }
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        if (last < 0)
            return 0;
        // The frame interval as the last two pictures show it, when the
        // header states no rate.
        if (!(rate.num > 0 && rate.den > 0) && before >= 0 && last - before < 1)
            interval = last - before;
        const double start = ctx->start_time == AV_NOPTS_VALUE
                                 ? 0.0
                                 : static_cast<double>(ctx->start_time) / AV_TIME_BASE;
        const double end = last + interval - start;
        return std::isfinite(end) && end > 0 ? end : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace vireo
