#include "clip/RecordingReader.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace vireo {

namespace {

// What a recorder writes: Advanced Systems Format and nothing else, so a
// file named like a recording that holds a playlist or any other format
// that points at further files is refused at its first bytes.
constexpr const char* kRecordingFormat = "asf";

int StopRequested(void* opaque) {
    const auto* stop = static_cast<const std::stop_token*>(opaque);
    return stop->stop_requested() ? 1 : 0;
}

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

} // namespace

void QuietFfmpegLog() {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
}

std::string FfmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

RecordingReader::RecordingReader() = default;

RecordingReader::~RecordingReader() {
    if (ctx_ != nullptr)
        avformat_close_input(&ctx_);
}

std::string RecordingReader::Open(const std::string& path, std::stop_token stop) {
    QuietFfmpegLog();
    stop_ = std::move(stop);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return "deleted";
    if (!std::filesystem::is_regular_file(path, error))
        return "not a regular file";
    const std::string url = "file:" + std::filesystem::absolute(path, error).string();
    ctx_ = avformat_alloc_context();
    if (ctx_ == nullptr)
        return "out of memory";
    ctx_->interrupt_callback.callback = StopRequested;
    ctx_->interrupt_callback.opaque = &stop_;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kRecordingFormat, 0);
    const int opened =
        avformat_open_input(&ctx_, url.c_str(), av_find_input_format(kRecordingFormat), &options);
    av_dict_free(&options);
    if (opened < 0) {
        ctx_ = nullptr; // freed by avformat_open_input
        return "does not open as a recording (" + FfmpegError(opened) + ")";
    }
    if (avformat_find_stream_info(ctx_, nullptr) < 0)
        return "its streams cannot be read";
    video_ = av_find_best_stream(ctx_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio_ = av_find_best_stream(ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video_ < 0 && audio_ < 0)
        return "holds neither video nor sound";
    // The recording's zero: its earliest stream start (ASF states a preroll
    // that FFmpeg takes off, but a recorder's file may still start later).
    double zero = std::numeric_limits<double>::infinity();
    for (const int index : {video_, audio_}) {
        if (index < 0)
            continue;
        const AVStream* stream = ctx_->streams[index];
        if (stream->start_time != AV_NOPTS_VALUE)
            zero =
                std::min(zero, static_cast<double>(stream->start_time) * av_q2d(stream->time_base));
    }
    zero_ = std::isfinite(zero) ? zero : 0.0;
    if (video_ >= 0) {
        const AVRational rate = ctx_->streams[video_]->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            frameSeconds_ = av_q2d(av_inv_q(rate));
    }
    return {};
}

AVStream* RecordingReader::VideoStream() const {
    return video_ >= 0 ? ctx_->streams[video_] : nullptr;
}

AVStream* RecordingReader::AudioStream() const {
    return audio_ >= 0 ? ctx_->streams[audio_] : nullptr;
}

double RecordingReader::SecondOf(const AVStream* stream, long long timestamp) const {
    return static_cast<double>(timestamp) * av_q2d(stream->time_base) - zero_;
}

PieceHeld RecordingReader::ReadPiece(double from, double to, const Take& take) {
    PieceHeld held;
    stopReason_.clear();
    if (ctx_ == nullptr)
        return held;
    constexpr double kSlack = 0.001; // timestamps are rounded to milliseconds or less
    // Until the piece starts, packets wait here from the latest key frame at
    // or before `from` (sound read just before it in the file too); the
    // first picture past `from` shows that no later key frame can start the
    // piece. One group of pictures at most.
    std::vector<std::pair<PacketPtr, RecordingPacket>> waiting;
    bool started = false;
    bool keyFound = video_ < 0; // sound alone starts anywhere
    double keySecond = 0;
    bool videoDone = video_ < 0;
    bool audioDone = audio_ < 0;
    double leadEnd = -1; // end of the last picture (or sound) delivered, for holes

    // Far into a long recording a seek saves reading all that comes before;
    // if it lands past the key frame wanted, the piece is read from the
    // beginning instead.
    bool sought = false;
    if (from > 10 && video_ >= 0) {
        const AVStream* stream = ctx_->streams[video_];
        const auto target = static_cast<long long>((from + zero_) / av_q2d(stream->time_base));
        sought = av_seek_frame(ctx_, video_, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    auto deliver = [&](RecordingPacket& info) -> bool {
        if (!held.Opened) {
            held.Opened = true;
            held.From = info.Second;
            held.To = info.Second;
        }
        // Sound stamped a little before the key frame cannot go with it.
        if (info.Second < held.From - kSlack)
            return true;
        if (info.Video || video_ < 0) {
            if (leadEnd >= 0 && info.Second - leadEnd > MissingToleranceSeconds)
                held.Gaps.push_back({leadEnd, info.Second});
            leadEnd = std::max(leadEnd, info.Second + info.Duration);
        }
        held.To = std::max(held.To, info.Second + info.Duration);
        return take(info);
    };
    auto flush = [&]() -> bool {
        for (auto& [waitingPacket, info] : waiting) {
            info.Packet = waitingPacket.get();
            if (!deliver(info))
                return false;
        }
        waiting.clear();
        return true;
    };

    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return held;
    int errorsInARow = 0;
    while (true) {
        if (stop_.stop_requested()) {
            stopReason_ = "cancelled";
            break;
        }
        const int got = av_read_frame(ctx_, packet.get());
        if (got == AVERROR_EOF)
            break;
        if (got == AVERROR_EXIT) {
            stopReason_ = "cancelled";
            break;
        }
        if (got < 0) {
            // A damaged stretch: the demuxer resynchronises on the next
            // packet it can read, and gives EOF at the end of the file.
            if (avio_feof(ctx_->pb) || ++errorsInARow > 1000)
                break;
            continue;
        }
        errorsInARow = 0;
        const int index = packet->stream_index;
        const long long stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if ((index != video_ && index != audio_) || stamp == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream* stream = ctx_->streams[index];
        RecordingPacket info;
        info.Video = index == video_;
        info.Second = SecondOf(stream, stamp);
        info.Duration = packet->duration > 0
                            ? static_cast<double>(packet->duration) * av_q2d(stream->time_base)
                            : (info.Video ? frameSeconds_ : 0.0);
        const bool key = info.Video && (packet->flags & AV_PKT_FLAG_KEY) != 0;

        if (info.Second >= to) {
            (info.Video ? videoDone : audioDone) = true;
            av_packet_unref(packet.get());
            if ((videoDone && audioDone) || info.Second >= to + 1.0)
                break;
            continue;
        }
        if (started) {
            info.Packet = packet.get();
            const bool keep = deliver(info);
            av_packet_unref(packet.get());
            if (!keep) {
                stopReason_ = "stopped";
                break;
            }
            continue;
        }
        if (key && (info.Second <= from + kSlack || !keyFound)) {
            if (sought && !keyFound && info.Second > from + kSlack) {
                sought = false;
                waiting.clear();
                av_packet_unref(packet.get());
                if (av_seek_frame(ctx_, video_, 0, AVSEEK_FLAG_BACKWARD) < 0)
                    avformat_seek_file(ctx_, -1, std::numeric_limits<long long>::min(), 0, 0, 0);
                continue;
            }
            // A newer key frame at or before `from` replaces the waiting
            // group; only sound from its moment on stays.
            keyFound = true;
            keySecond = info.Second;
            std::erase_if(waiting, [&](const auto& entry) {
                return entry.second.Video || entry.second.Second < keySecond - kSlack;
            });
        }
        const bool pastFrom = (info.Video || video_ < 0) && info.Second > from + kSlack;
        if (info.Video && !keyFound) {
            av_packet_unref(packet.get()); // a picture no key frame before it can show
            continue;
        }
        waiting.emplace_back(PacketPtr(av_packet_clone(packet.get())), info);
        av_packet_unref(packet.get());
        if (keyFound && pastFrom) {
            started = true;
            if (!flush()) {
                stopReason_ = "stopped";
                break;
            }
        }
    }
    // A piece shorter than the rest of a group of pictures: what waits is
    // all there is.
    if (!started && stopReason_.empty() && keyFound && !flush())
        stopReason_ = "stopped";
    return held;
}

} // namespace vireo
