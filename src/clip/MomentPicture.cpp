/*
 * Decodes one frame from a recording and turns it into RGB. DecodeFrameAt opens the file with
 * RecordingReader and builds a decoder from the video stream's parameters. ReadPiece then hands it
 * packets starting at `second`, and the receive lambda keeps the newest decoded frame whose stamp
 * is not past `second`. When the data runs out, the decoder is drained, and the kept frame is
 * converted by swscale into the caller's RgbPicture. Each FFmpeg object lives in a unique_ptr with
 * its own deleter, so every early return frees it.
 */
#include "clip/MomentPicture.h"

#include "clip/RecordingReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <limits>
#include <memory>

namespace vireo {

namespace {

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// These YUVJ formats mean full range even when the frame's color_range does not say so.
bool IsFullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

} // namespace

std::string DecodeFrameAt(const std::string& video, double second, RgbPicture& picture,
                          std::stop_token stop) {
    RecordingReader reader;
    if (std::string problem = reader.Open(video, stop); !problem.empty())
        return problem;
    const AVStream* stream = reader.VideoStream();
    if (stream == nullptr)
        return "no video";
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return "no decoder for its video";
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return "its video cannot be decoded";
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFree> kept(av_frame_alloc());
    if (!frame || !kept)
        return "out of memory";
    // found: a frame past the target has appeared, so reading can stop. any: kept holds a frame.
    bool found = false;
    bool any = false;
    double keptSecond = 0;

    // The frame a player shows at `second`: the last one stamped at or
    // before it (the first, when the video starts later).
    auto receive = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // A frame without a timestamp is counted as being at `second` itself, so it is kept.
            const double at = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                  ? static_cast<double>(frame->best_effort_timestamp) *
                                            av_q2d(stream->time_base) -
                                        reader.Zero()
                                  : second;
            // At 25 fps with second = 5.0, frames at 4.96 and 5.00 are kept in turn; the one at
            // 5.04 is past 5.001, so found is set and the 5.00 frame stays kept.
            if (any && at > second + 0.001) {
                found = true;
                return;
            }
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            keptSecond = at;
            any = true;
            // Reached only when nothing is kept yet, so the first frame is kept even though it
            // comes late.
            if (at > second + 0.001) {
                found = true;
                return;
            }
        }
    };
    // ReadPiece begins at the key frame at or before `second`, so the decoder gets a whole group
    // of pictures; the infinite end lets it read until the callback returns false or the file
    // ends.
    reader.ReadPiece(second, std::numeric_limits<double>::infinity(),
                     [&](const RecordingPacket& packet) {
                         if (!packet.Video)
                             return true;
                         if (avcodec_send_packet(decoder.get(), packet.Packet) >= 0)
                             receive();
                         return !found;
                     });
    if (stop.stop_requested())
        return "cancelled";
    // No later frame was seen, so the file ended. A null packet drains frames the decoder still
    // holds, which keeps the last frame when the video ends before `second`.
    if (!found) {
        avcodec_send_packet(decoder.get(), nullptr);
        receive();
    }
    if (!any)
        return "no frame could be decoded";

    const AVFrame* f = kept.get();
    // Only the pixel format changes: source and destination sizes are equal.
    std::unique_ptr<SwsContext, ScaleFree> scale(sws_getContext(
        f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
        AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
        nullptr));
    if (!scale)
        return "its pictures cannot be converted";
    // The video's own matrix and range (an unstated matrix is BT.601, as
    // for standard-definition video); RGB out at full range.
    const bool fullRange = f->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(f->format);
    int brightness = 0;
    int contrast = 1 << 16;
    int saturation = 1 << 16;
    // Source coefficients come from the frame's colorspace and range. The destination uses the
    // default table at full range, and brightness 0 with 16.16 fixed-point contrast and saturation
    // of 1 leave the picture unchanged.
    sws_setColorspaceDetails(scale.get(), sws_getCoefficients(f->colorspace), fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, brightness, contrast,
                             saturation);
    picture.Width = f->width;
    picture.Height = f->height;
    picture.Second = keptSecond;
    picture.Pixels.assign(static_cast<std::size_t>(f->width) * f->height * 3, 0);
    std::uint8_t* planes[4] = {picture.Pixels.data(), nullptr, nullptr, nullptr};
    // Packed RGB24: one plane, each row width * 3 bytes with no padding, matching Pixels.
    int strides[4] = {f->width * 3, 0, 0, 0};
    // sws_scale returns the height of the slice it wrote, so any other value means the conversion
    // failed.
    if (sws_scale(scale.get(), f->data, f->linesize, 0, f->height, planes, strides) != f->height)
        return "its pictures cannot be converted";
    return {};
}

} // namespace vireo
