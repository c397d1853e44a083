/*
 * Re-encodes pieces of one or more recordings into a single MP4 with a caption burned onto each
 * picture. WriteShareCopy opens each piece's recording with a RecordingReader and passes its
 * packets to ShareWriter, which decodes them, sends pictures through a buffer, drawtext, format
 * and buffersink filter chain and sound through abuffer, aformat and abuffersink, and encodes with
 * libx264 and AAC. Encoders, filters and the output file are built once, from the first recording
 * that opens; each later piece only gets new decoders. A ClipClock shift moves every piece's times
 * onto the copy's one timeline, and CloseInputs must come before Finish so the filters and
 * encoders are flushed ahead of the trailer.
 */
#include "clip/ShareCopy.h"

#include "clip/RecordingReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <limits>
#include <memory>

namespace vireo {

namespace {

// The output's interrupt callback: FFmpeg calls it during blocking I/O and abandons the operation
// when it returns 1, so a requested stop ends a long write.
int StopRequested(void* opaque) {
    return static_cast<const std::stop_token*>(opaque)->stop_requested() ? 1 : 0;
}

// Each FFmpeg free function wants the address of the pointer, so the deleter takes its copy by
// value and hands over that copy's address.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct GraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphFree>;

// Pictures are timed in milliseconds on the copy (pts = seconds × 1000); the buffer source is
// given the same 1/1000.
constexpr AVRational kVideoTimeBase{1, 1000};
// The drawtext filter's instance name within the video graph.
constexpr const char* kCaptionFilter = "caption";
// Each picture's caption is its metadata under this key. Changing the text
// through drawtext's "reinit" command instead loses the filter's strings at
// every change.
constexpr const char* kCaptionKey = "vireo_caption";
// With expansion "normal", drawtext replaces this with each frame's metadata value under
// kCaptionKey.
constexpr const char* kCaptionText = "%{metadata:vireo_caption}";

// Null for a missing stream, an unknown codec or any failure on the way; Feed treats a null
// decoder as a stream to skip.
CodecPtr OpenDecoder(const AVStream* stream) {
    if (stream == nullptr)
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return nullptr;
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    // The decoder reports timestamps in the stream's own time base, which Receive converts with
    // that same time_base.
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

// A filter made and linked after `previous` (when given); options set one
// by one, so no value needs escaping.
AVFilterContext* AddFilter(AVFilterGraph* graph, const char* type, const char* name,
                           AVFilterContext* previous,
                           std::initializer_list<std::pair<const char*, std::string>> options) {
    const AVFilter* filter = avfilter_get_by_name(type);
    if (filter == nullptr)
        return nullptr;
    // The graph owns the filter; when a later step fails, the filter stays in the graph until the
    // graph itself is freed.
    AVFilterContext* ctx = avfilter_graph_alloc_filter(graph, filter, name);
    if (ctx == nullptr)
        return nullptr;
    for (const auto& [key, value] : options)
        if (av_opt_set(ctx, key, value.c_str(), AV_OPT_SEARCH_CHILDREN) < 0)
            return nullptr;
    // Initialised only after every option is set, so the options take effect.
    if (avfilter_init_str(ctx, nullptr) < 0)
        return nullptr;
    // Joins the previous filter's first output to this filter's first input, which keeps every
    // graph a straight chain.
    if (previous != nullptr && avfilter_link(previous, 0, ctx, 0) < 0)
        return nullptr;
    return ctx;
}

// Holds the output file, the encoders and filter graphs for the whole copy, and the current
// piece's decoders. The order of calls is Start once, then BeginPiece, Feed for each packet and
// EndPiece for each piece, then CloseInputs and Finish.
class ShareWriter {
public:
    ShareWriter(std::stop_token stop) : stop_(std::move(stop)) {}
    // Closes the file when Finish did not; avio_closep nulls pb, so a finished copy is not closed
    // twice. Encoders, graphs and frames go with their unique_ptrs.
    ~ShareWriter() {
        if (out_ != nullptr) {
            if (out_->pb != nullptr)
                avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
    }
    ShareWriter(const ShareWriter&) = delete;
    ShareWriter& operator=(const ShareWriter&) = delete;

    bool Started() const { return started_; }

    // Encoders, filters and the file, from the first recording that opens.
    std::string Start(const RecordingReader& reader, const std::string& path,
                      const std::string& firstCaption) {
        const AVStream* video = reader.VideoStream();
        if (video == nullptr)
            return "the recording has no video";
        // "mp4" picks the muxer; the path only names the file.
        if (avformat_alloc_output_context2(&out_, nullptr, "mp4", path.c_str()) < 0 ||
            out_ == nullptr)
            return "cannot make an MP4 file";
        out_->interrupt_callback.callback = StopRequested;
        out_->interrupt_callback.opaque = &stop_;

        // Streams must exist before the header is written: video first, then sound when the
        // recording has any, and StartAudio may leave the copy without a sound stream.
        if (std::string problem = StartVideo(video, firstCaption); !problem.empty())
            return problem;
        if (const AVStream* audio = reader.AudioStream(); audio != nullptr)
            if (std::string problem = StartAudio(audio); !problem.empty())
                return problem;

        // The file is opened with the same interrupt callback, so a stop also aborts its writes.
        const int opened = avio_open2(&out_->pb, path.c_str(), AVIO_FLAG_WRITE,
                                      &out_->interrupt_callback, nullptr);
        if (opened < 0)
            return FfmpegError(opened);
        AVDictionary* options = nullptr;
        // The index first: players on the web and on phones start at once.
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = avformat_write_header(out_, &options);
        av_dict_free(&options);
        if (header < 0)
            return FfmpegError(header);
        // Only a complete start marks the writer started; on any failure WriteShareCopy returns at
        // once.
        started_ = true;
        return {};
    }

    // A new piece: decoders for its streams.
    void BeginPiece(const RecordingReader& reader) {
        // Sound is decoded only when the copy has an AAC encoder, so a later recording with sound
        // adds nothing to a copy started without it.
        videoDecoder_ = OpenDecoder(reader.VideoStream());
        audioDecoder_ = audioEncoder_ ? OpenDecoder(reader.AudioStream()) : nullptr;
        videoIn_ = reader.VideoStream();
        audioIn_ = reader.AudioStream();
        // Each recording's own first time, so a piece's seconds count from its own start.
        zero_ = reader.Zero();
    }

    // A packet of the piece; `shift` moves its seconds onto the copy's time.
    std::string Feed(const RecordingPacket& packet, double shift, const PieceCaptions& captions) {
        AVCodecContext* decoder = packet.Video ? videoDecoder_.get() : audioDecoder_.get();
        if (decoder == nullptr)
            return {};
        // EAGAIN cannot pile up here: Receive takes every ready frame after each send.
        if (avcodec_send_packet(decoder, packet.Packet) < 0)
            return {}; // a damaged packet: the picture goes on with the next
        return Receive(packet.Video, shift, captions);
    }

    // The rest of the piece's decoders.
    std::string EndPiece(double shift, const PieceCaptions& captions) {
        // A null packet puts each decoder into draining, so Receive gets the frames it still held
        // back.
        for (const bool video : {true, false}) {
            AVCodecContext* decoder = video ? videoDecoder_.get() : audioDecoder_.get();
            if (decoder == nullptr)
                continue;
            avcodec_send_packet(decoder, nullptr);
            if (std::string problem = Receive(video, shift, captions); !problem.empty())
                return problem;
        }
        // Decoders belong to one recording; dropping them here means no decoder sees another
        // recording's packets.
        videoDecoder_.reset();
        audioDecoder_.reset();
        return {};
    }

    // Needs CloseInputs first: then each sink reports EOF and Drain flushes the encoder with a
    // null frame before the trailer is written.
    std::string Finish() {
        if (std::string problem = Drain(true); !problem.empty())
            return problem;
        if (audioSource_ != nullptr)
            if (std::string problem = Drain(false); !problem.empty())
                return problem;
        const int trailer = av_write_trailer(out_);
        if (trailer < 0)
            return FfmpegError(trailer);
        // An error kept in the I/O context fails the copy even when the trailer call itself
        // succeeded.
        if (out_->pb != nullptr && out_->pb->error < 0)
            return FfmpegError(out_->pb->error);
        const int closed = avio_closep(&out_->pb);
        return closed < 0 ? FfmpegError(closed) : std::string();
    }

    // The latest picture time on the copy, in seconds; WriteShareCopy divides it by the planned
    // length to report progress.
    double Written() const { return written_; }

private:
    std::string StartVideo(const AVStream* video, const std::string& firstCaption) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr)
            return "this FFmpeg has no H.264 encoder (libx264)";
        videoEncoder_.reset(avcodec_alloc_context3(codec));
        if (!videoEncoder_)
            return "out of memory";
        AVCodecContext* enc = videoEncoder_.get();
        enc->width = video->codecpar->width;
        enc->height = video->codecpar->height;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = kVideoTimeBase;
        // A stream without an average rate is taken as 25 frames a second, so gop_size becomes
        // lround(2 × 25) = 50 pictures.
        const AVRational rate =
            video->avg_frame_rate.num > 0 ? video->avg_frame_rate : AVRational{25, 1};
        enc->framerate = rate;
        enc->gop_size = static_cast<int>(std::lround(2 * av_q2d(rate))); // a key frame every 2 s
        enc->sample_aspect_ratio = video->codecpar->sample_aspect_ratio;
        // Standard-definition video: BT.601 in limited range, stated so
        // every player shows the colours alike.
        enc->colorspace = AVCOL_SPC_SMPTE170M;
        enc->color_primaries = AVCOL_PRI_SMPTE170M;
        enc->color_trc = AVCOL_TRC_SMPTE170M;
        enc->color_range = AVCOL_RANGE_MPEG;
        // Formats that keep codec headers globally need the encoder to produce them that way.
        if (out_->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        // Constant-quality encoding: CRF 23 at the veryfast preset, High profile.
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "23", 0);
        av_dict_set(&options, "profile", "high", 0);
        const int opened = avcodec_open2(enc, codec, &options);
        av_dict_free(&options);
        if (opened < 0)
            return "the H.264 encoder does not start (" + FfmpegError(opened) + ")";
        // The output stream takes the encoder's parameters and time base; Encode still rescales
        // each packet, since writing the header may change the stream's base.
        videoOut_ = avformat_new_stream(out_, nullptr);
        if (videoOut_ == nullptr || avcodec_parameters_from_context(videoOut_->codecpar, enc) < 0)
            return "cannot add the video stream";
        videoOut_->time_base = enc->time_base;
        videoOut_->avg_frame_rate = rate;
        return StartVideoFilters(video, firstCaption);
    }

    std::string StartVideoFilters(const AVStream* video, const std::string& firstCaption) {
        videoGraph_.reset(avfilter_graph_alloc());
        if (!videoGraph_)
            return "out of memory";
        AVFilterGraph* graph = videoGraph_.get();
        const AVCodecParameters* par = video->codecpar;
        // The buffer source describes the decoder's frames; an unnamed pixel format falls back to
        // yuv420p.
        const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
        const AVRational aspect =
            par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : AVRational{1, 1};
        // The font scales with the picture: 576 rows give 576 / 26 = 22 (integer division), never
        // below 12; box border, line spacing and margin are a third, a quarter and a half of it.
        const int fontSize = std::max(12, par->height / 26);
        videoSource_ = AddFilter(
            graph, "buffer", "in", nullptr,
            {{"width", std::to_string(par->width)},
             {"height", std::to_string(par->height)},
             {"pix_fmt", format != nullptr ? format : "yuv420p"},
             {"time_base", "1/1000"},
             {"pixel_aspect", std::to_string(aspect.num) + "/" + std::to_string(aspect.den)}});
        // Light text on a dark box: readable over sky and over road.
        AVFilterContext* caption = AddFilter(graph, "drawtext", kCaptionFilter, videoSource_,
                                             {{"fontfile", CaptionFontFile},
                                              {"expansion", "normal"},
                                              {"text", kCaptionText},
                                              {"fontcolor", "white"},
                                              {"fontsize", std::to_string(fontSize)},
                                              {"box", "1"},
                                              {"boxcolor", "black@0.6"},
                                              {"boxborderw", std::to_string(fontSize / 3)},
                                              {"line_spacing", std::to_string(fontSize / 4)},
                                              {"x", std::to_string(fontSize / 2)},
                                              {"y", std::to_string(fontSize / 2)}});
        // Converts drawtext's output back to yuv420p, the encoder's pix_fmt.
        AVFilterContext* yuv =
            AddFilter(graph, "format", "yuv", caption, {{"pix_fmts", "yuv420p"}});
        videoSink_ = AddFilter(graph, "buffersink", "out", yuv, {});
        // AddFilter returns null on any failure, so one check after building covers every filter
        // in the chain.
        if (videoSource_ == nullptr || caption == nullptr || yuv == nullptr ||
            videoSink_ == nullptr)
            return "the caption cannot be drawn (drawtext or its font is missing)";
        if (avfilter_graph_config(graph, nullptr) < 0)
            return "the caption cannot be drawn";
        // The first caption stays in force until a picture's second picks one from its piece's
        // captions.
        caption_ = firstCaption;
        // PushVideo drops pictures whose size differs from these, since the graph and encoder are
        // fixed to them.
        videoWidth_ = par->width;
        videoHeight_ = par->height;
        return {};
    }

    std::string StartAudio(const AVStream* audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr)
            return "this FFmpeg has no AAC encoder";
        const AVCodecParameters* par = audio->codecpar;
        if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
            return {}; // no sound worth keeping: the copy goes without
        audioEncoder_.reset(avcodec_alloc_context3(codec));
        if (!audioEncoder_)
            return "out of memory";
        AVCodecContext* enc = audioEncoder_.get();
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = par->sample_rate;
        // A layout not in native order is replaced by the default for its channel count, so
        // encoder and filters get a layout they can name.
        AVChannelLayout layout{};
        if (par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_copy(&layout, &par->ch_layout);
        else
            av_channel_layout_default(&layout, par->ch_layout.nb_channels);
        av_channel_layout_copy(&enc->ch_layout, &layout);
        // 128 kb/s for two or more channels, 96 kb/s for one.
        enc->bit_rate = layout.nb_channels > 1 ? 128000 : 96000;
        // One tick per sample, so sound pts count samples.
        enc->time_base = AVRational{1, par->sample_rate};
        if (out_->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(enc, codec, nullptr);
        if (opened < 0) {
            av_channel_layout_uninit(&layout);
            return "the AAC encoder does not start (" + FfmpegError(opened) + ")";
        }
        audioOut_ = avformat_new_stream(out_, nullptr);
        if (audioOut_ == nullptr || avcodec_parameters_from_context(audioOut_->codecpar, enc) < 0) {
            av_channel_layout_uninit(&layout);
            return "cannot add the sound stream";
        }
        audioOut_->time_base = enc->time_base;
        // The layout's text name, passed to both abuffer and aformat.
        char layoutName[128] = {};
        av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
        av_channel_layout_uninit(&layout);
        const char* sampleFormat = av_get_sample_fmt_name(static_cast<AVSampleFormat>(par->format));

        audioGraph_.reset(avfilter_graph_alloc());
        if (!audioGraph_)
            return "out of memory";
        AVFilterGraph* graph = audioGraph_.get();
        const std::string rate = std::to_string(par->sample_rate);
        // The sound source is described by the first recording; PushAudio skips later frames that
        // the source rejects.
        audioSource_ = AddFilter(graph, "abuffer", "ain", nullptr,
                                 {{"time_base", "1/" + rate},
                                  {"sample_rate", rate},
                                  {"sample_fmt", sampleFormat != nullptr ? sampleFormat : "fltp"},
                                  {"channel_layout", layoutName}});
        // Converts to planar float at the same rate and layout, what the AAC encoder was opened
        // with.
        AVFilterContext* format = AddFilter(
            graph, "aformat", "aac", audioSource_,
            {{"sample_fmts", "fltp"}, {"sample_rates", rate}, {"channel_layouts", layoutName}});
        audioSink_ = AddFilter(graph, "abuffersink", "aout", format, {});
        if (audioSource_ == nullptr || format == nullptr || audioSink_ == nullptr ||
            avfilter_graph_config(graph, nullptr) < 0)
            return "the sound cannot be converted";
        // The sink regroups the decoder's frames into exactly enc->frame_size samples each, the
        // size the AAC encoder takes.
        av_buffersink_set_frame_size(audioSink_, static_cast<unsigned>(enc->frame_size));
        audioRate_ = par->sample_rate;
        return {};
    }

    // Takes every frame the decoder has ready until it wants more input or has ended; frames
    // without a timestamp are dropped.
    std::string Receive(bool video, double shift, const PieceCaptions& captions) {
        AVCodecContext* decoder = video ? videoDecoder_.get() : audioDecoder_.get();
        const AVStream* in = video ? videoIn_ : audioIn_;
        if (!decoded_)
            decoded_.reset(av_frame_alloc());
        while (avcodec_receive_frame(decoder, decoded_.get()) >= 0) {
            AVFrame* frame = decoded_.get();
            const long long stamp = frame->best_effort_timestamp;
            if (stamp == AV_NOPTS_VALUE) {
                av_frame_unref(frame);
                continue;
            }
            // A stamp of 135000 in a 1/90000 time base is 1.5 s; with zero_ 0.5 that is second
            // 1.0, and a shift of 10 puts it at 11.0 on the copy.
            const double second = static_cast<double>(stamp) * av_q2d(in->time_base) - zero_;
            const double at = second + shift; // on the copy's time
            std::string problem =
                video ? PushVideo(frame, second, at, captions) : PushAudio(frame, at);
            av_frame_unref(frame);
            if (!problem.empty())
                return problem;
        }
        return {};
    }

    std::string PushVideo(AVFrame* frame, double second, double at, const PieceCaptions& captions) {
        // Before the range (decoded from the key frame only to reach it), or
        // a picture of another size than the copy's.
        if (at < -0.001 || frame->width != videoWidth_ || frame->height != videoHeight_)
            return {};
        // At 11.0 the pts is 11000 ms. Rounding to milliseconds, or overlap at a piece boundary,
        // can repeat a pts; only pictures after the last one go on, so pts strictly rises.
        const long long pts = std::llround(at * 1000);
        if (pts <= lastVideoPts_)
            return {};
        lastVideoPts_ = pts;
        // Captions go by whole second of the recording: second 3.7 takes captions[3], and seconds
        // before the first or past the last entry take the first or last.
        if (!captions.empty()) {
            const auto index = static_cast<std::size_t>(
                std::clamp<long long>(static_cast<long long>(std::floor(second)), 0,
                                      static_cast<long long>(captions.size()) - 1));
            caption_ = captions[index];
        }
        // The caption travels with its picture: drawtext reads it from the
        // frame's metadata and draws the value as it stands.
        if (av_dict_set(&frame->metadata, kCaptionKey, caption_.empty() ? " " : caption_.c_str(),
                        0) < 0)
            return "out of memory";
        frame->pts = pts;
        // Clearing the decoded picture type leaves the choice of key frames to the encoder's own
        // two-second groups.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        // The source takes its own reference, so Receive can still unref decoded_ afterwards.
        if (av_buffersrc_add_frame_flags(videoSource_, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return "a picture could not be drawn on";
        written_ = std::max(written_, at);
        return Drain(true);
    }

    // Sound runs on sample by sample, so it stays with the picture: a gap
    // (at a boundary, or a stretch that could not be read) is filled with
    // silence, a frame that the sound already written overlaps by more than
    // half is left out.
    std::string PushAudio(AVFrame* frame, double at) {
        if (audioSource_ == nullptr || at < -0.001)
            return {};
        // At 48000 Hz and at 2.0, wanted is 96000; with nextSample_ at 95000 the gap of 1000
        // exceeds 960 (20 ms), so 1000 samples of silence go first. With nextSample_ at 96600 and
        // a 1024-sample frame, −600 is below −512 and the frame is dropped; gaps in between are
        // ignored.
        const long long wanted = std::llround(at * audioRate_);
        const long long gap = wanted - nextSample_;
        if (gap < -frame->nb_samples / 2)
            return {};
        if (gap > audioRate_ / 50)
            if (std::string problem = PushSilence(*frame, gap); !problem.empty())
                return problem;
        // Stamped with the running sample count rather than its decoded time, so the written sound
        // has no holes.
        frame->pts = nextSample_;
        nextSample_ += frame->nb_samples;
        if (av_buffersrc_add_frame_flags(audioSource_, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return {}; // sound of another format than the first recording's
        return Drain(false);
    }

    // Silence in the format, rate and layout of `like`, the decoder's frame, sent at most 4096
    // samples at a time: 10000 samples go as 4096, 4096 and 1808.
    std::string PushSilence(const AVFrame& like, long long samples) {
        FramePtr silence(av_frame_alloc());
        while (samples > 0 && silence) {
            const int count = static_cast<int>(std::min<long long>(samples, 4096));
            silence->format = like.format;
            silence->sample_rate = like.sample_rate;
            silence->nb_samples = count;
            if (av_channel_layout_copy(&silence->ch_layout, &like.ch_layout) < 0 ||
                av_frame_get_buffer(silence.get(), 0) < 0)
                return "out of memory";
            av_samples_set_silence(silence->extended_data, 0, count, like.ch_layout.nb_channels,
                                   static_cast<AVSampleFormat>(like.format));
            silence->pts = nextSample_;
            nextSample_ += count;
            samples -= count;
            if (av_buffersrc_add_frame(audioSource_, silence.get()) < 0)
                return {};
            // The frame is reset before the next round sets its fields and allocates a buffer for
            // the new count.
            av_frame_unref(silence.get());
            if (std::string problem = Drain(false); !problem.empty())
                return problem;
        }
        return {};
    }

    // Everything the filters have ready goes through the encoder into the
    // file; after CloseInputs, the encoder's last packets too.
    std::string Drain(bool video) {
        // Does nothing for a stream the copy does not have.
        AVFilterContext* sink = video ? videoSink_ : audioSink_;
        AVCodecContext* enc = video ? videoEncoder_.get() : audioEncoder_.get();
        if (sink == nullptr || enc == nullptr)
            return {};
        if (!filtered_)
            filtered_.reset(av_frame_alloc());
        while (true) {
            const int got = av_buffersink_get_frame(sink, filtered_.get());
            if (got == AVERROR(EAGAIN))
                break;
            // The sink reports EOF only after CloseInputs; the encoder is then flushed with a null
            // frame.
            if (got == AVERROR_EOF) {
                if (std::string problem = Encode(enc, nullptr, video); !problem.empty())
                    return problem;
                break;
            }
            if (got < 0)
                return "a picture could not be drawn on";
            filtered_->pict_type = AV_PICTURE_TYPE_NONE;
            std::string problem = Encode(enc, filtered_.get(), video);
            av_frame_unref(filtered_.get());
            if (!problem.empty())
                return problem;
        }
        return {};
    }

    std::string Encode(AVCodecContext* enc, const AVFrame* frame, bool video) {
        // A frame the encoder refuses is skipped rather than failing the copy; a flush goes on to
        // collect the last packets either way.
        if (avcodec_send_frame(enc, frame) < 0 && frame != nullptr)
            return {};
        if (!packet_)
            packet_.reset(av_packet_alloc());
        AVStream* stream = video ? videoOut_ : audioOut_;
        while (true) {
            const int got = avcodec_receive_packet(enc, packet_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0)
                return "the encoder failed (" + FfmpegError(got) + ")";
            // Packets move from the encoder's time base to the output stream's, which the header
            // may have changed.
            av_packet_rescale_ts(packet_.get(), enc->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            // The interleaving write orders video and sound by time and takes the packet's
            // contents, leaving packet_ ready for the next receive.
            const int written = av_interleaved_write_frame(out_, packet_.get());
            if (written < 0)
                return FfmpegError(written);
        }
    }

public:
    // Ends the filters' input, so Drain flushes them and the encoders.
    void CloseInputs() {
        // Only fails when the filters are gone already; Drain then finds
        // nothing more.
        for (AVFilterContext* source : {videoSource_, audioSource_})
            if (source != nullptr && av_buffersrc_add_frame(source, nullptr) < 0)
                continue;
    }

private:
    // A member, so the pointer handed to the output's interrupt callback stays valid for the
    // writer's whole life.
    std::stop_token stop_;
    AVFormatContext* out_ = nullptr;
    CodecPtr videoEncoder_;
    CodecPtr audioEncoder_;
    CodecPtr videoDecoder_;
    CodecPtr audioDecoder_;
    const AVStream* videoIn_ = nullptr;
    const AVStream* audioIn_ = nullptr;
    AVStream* videoOut_ = nullptr;
    AVStream* audioOut_ = nullptr;
    GraphPtr videoGraph_;
    GraphPtr audioGraph_;
    AVFilterContext* videoSource_ = nullptr;
    AVFilterContext* videoSink_ = nullptr;
    AVFilterContext* audioSource_ = nullptr;
    AVFilterContext* audioSink_ = nullptr;
    FramePtr decoded_;
    FramePtr filtered_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::string caption_;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    int audioRate_ = 0;
    double zero_ = 0;
    // Starts at −1 so the first picture, at pts 0, passes.
    long long lastVideoPts_ = -1;
    // The next sound sample's position on the copy's timeline.
    long long nextSample_ = 0;
    double written_ = 0;
    bool started_ = false;
};

} // namespace

// Writes the pieces in order into one copy. A recording that cannot be opened is noted in Unread
// and skipped; a problem or a cancel returns at once with what was gathered, and the copy is
// finished only after every piece has been read.
PiecesOutcome WriteShareCopy(const std::vector<PieceSource>& pieces,
                             const std::vector<PieceCaptions>& captions, const std::string& path,
                             std::stop_token stop, const FractionDone& done) {
    PiecesOutcome outcome;
    outcome.Held.resize(pieces.size());
    outcome.Unread.resize(pieces.size());
    ShareWriter writer(stop);
    // Never zero, so the progress division stays finite.
    const double planned = std::max(PlannedSeconds(pieces), 1e-3);
    const PieceCaptions none;
    ClipClock clock;
    double lead = 0; // from the first key frame to the range's start: decoded, not kept
    bool leadKnown = false;
    double reported = -1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CutPiece& piece = pieces[i].Piece;
        const PieceCaptions& own = i < captions.size() ? captions[i] : none;
        RecordingReader reader;
        if (std::string problem = reader.Open(pieces[i].Video, stop); !problem.empty()) {
            outcome.Unread[i] = problem;
            continue;
        }
        if (!writer.Started()) {
            // A piece from 12.6 s starts with captions[12], or the last caption when there are
            // fewer.
            const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(piece.From)));
            const std::string caption =
                own.empty() ? std::string() : own[std::min(first, own.size() - 1)];
            if (std::string problem = writer.Start(reader, path, caption); !problem.empty()) {
                outcome.Problem = problem;
                return outcome;
            }
        }
        writer.BeginPiece(reader);
        bool first = true;
        // A piece marked ToEnd reads to the end of its recording.
        const double to = piece.ToEnd ? std::numeric_limits<double>::infinity() : piece.To;
        outcome.Held[i] = reader.ReadPiece(piece.From, to, [&](const RecordingPacket& packet) {
            if (first) {
                clock.BeginPiece(packet.Second);
                if (!leadKnown) {
                    // Measured once, from the first piece read: with From 10.0 and the first
                    // packet at 8.5 it is 1.5 s, and it is taken off every piece's shift.
                    lead = std::max(piece.From - packet.Second, 0.0);
                    leadKnown = true;
                }
                first = false;
            }
            // The clock learns how far this piece has reached, which its shift for the following
            // piece depends on.
            clock.Held(packet.Second + packet.Duration);
            outcome.Problem = writer.Feed(packet, clock.Shift() - lead, own);
            const double fraction = std::min(writer.Written() / planned, 1.0);
            // Progress is reported at most once per one-percent step.
            if (done && fraction - reported >= 0.01) {
                reported = fraction;
                done(fraction);
            }
            // A problem from Feed returns false and ends ReadPiece.
            return outcome.Problem.empty();
        });
        // A stop seen by the reader or the token ends the copy as cancelled, with no trailer
        // written.
        if (stop.stop_requested() || reader.StopReason() == "cancelled") {
            outcome.Cancelled = true;
            return outcome;
        }
        if (!outcome.Problem.empty())
            return outcome;
        outcome.Problem = writer.EndPiece(clock.Shift() - lead, own);
        if (!outcome.Problem.empty())
            return outcome;
        // An open recording whose read result has Opened false is noted as unread; the copy goes
        // on.
        if (!outcome.Held[i].Opened)
            outcome.Unread[i] = "holds nothing readable in the range";
    }
    if (!writer.Started()) {
        outcome.Problem = "no recording of the range could be read";
        return outcome;
    }
    // Closing the inputs first lets Finish flush the filters and encoders.
    writer.CloseInputs();
    outcome.Problem = writer.Finish();
    // A stop during the last flush aborts its writes, so the outcome is marked cancelled whatever
    // Finish returned.
    if (stop.stop_requested())
        outcome.Cancelled = true;
    return outcome;
}

} // namespace vireo
