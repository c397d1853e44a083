/*
 * Copies the chosen pieces of one or more recordings into a single Matroska file, one after
 * another on a shared clip time. Each piece's video is opened with a RecordingReader; the first
 * one that opens fixes the output's streams and writes the header, and every packet after that is
 * shifted onto the clip's time before it is written. A piece that cannot be read is noted and
 * skipped, while a set-up or write error ends the copy. The stop token both interrupts file I/O
 * and ends the copy as cancelled.
 */
#include "clip/ClipCopy.h"

#include "clip/RecordingReader.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <limits>

namespace vireo {

namespace {

// Interrupt callback: a nonzero return makes libavformat's blocking output I/O give up once a stop
// is requested.
int StopRequested(void* opaque) {
    return static_cast<const std::stop_token*>(opaque)->stop_requested() ? 1 : 0;
}

// The output file, closed and freed on every way out.
class MatroskaOutput {
public:
    explicit MatroskaOutput(std::stop_token stop) : stop_(std::move(stop)) {}
    ~MatroskaOutput() {
        if (ctx_ != nullptr) {
            if (ctx_->pb != nullptr)
                avio_closep(&ctx_->pb);
            avformat_free_context(ctx_);
        }
    }
    MatroskaOutput(const MatroskaOutput&) = delete;
    MatroskaOutput& operator=(const MatroskaOutput&) = delete;

    std::string Create(const std::string& path) {
        path_ = path;
        if (avformat_alloc_output_context2(&ctx_, nullptr, "matroska", path.c_str()) < 0 ||
            ctx_ == nullptr)
            return "cannot make a Matroska file";
        // Points at the member copy of the token, which lives as long as the context it serves.
        ctx_->interrupt_callback.callback = StopRequested;
        ctx_->interrupt_callback.opaque = &stop_;
        return {};
    }

    // The streams come from the first recording that opens.
    std::string Start(const RecordingReader& reader) {
        // There is at most one video and one audio stream; a missing one keeps index -1, and Write
        // drops its packets.
        for (const AVStream* in : {reader.VideoStream(), reader.AudioStream()}) {
            if (in == nullptr)
                continue;
            AVStream* out = avformat_new_stream(ctx_, nullptr);
            if (out == nullptr || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
                return "cannot add a stream";
            out->codecpar->codec_tag = 0; // Matroska names codecs its own way
            out->time_base = in->time_base;
            (in == reader.VideoStream() ? video_ : audio_) = out->index;
        }
        // The file is opened only once the streams exist, with the same interrupt callback.
        const int opened = avio_open2(&ctx_->pb, path_.c_str(), AVIO_FLAG_WRITE,
                                      &ctx_->interrupt_callback, nullptr);
        if (opened < 0)
            return FfmpegError(opened);
        const int header = avformat_write_header(ctx_, nullptr);
        if (header < 0)
            return FfmpegError(header);
        // Each stream's last order starts below any real time, so its first packet always passes.
        lastDts_.assign(ctx_->nb_streams, std::numeric_limits<long long>::min());
        started_ = true;
        return {};
    }
    bool Started() const { return started_; }

    // Writes a packet of `in` with its timestamps moved by `shift` seconds
    // (onto the clip's time); "" or the write error. Packets that would not
    // follow the stream's last one (a few milliseconds of sound overlapping
    // at a boundary) are left out. A decoding time before 0 (pictures
    // decoded ahead of being shown) is the muxer's to move.
    std::string Write(const RecordingPacket& packet, const AVStream* in, double shift) {
        const int index = packet.Video ? video_ : audio_;
        if (index < 0)
            return {};
        AVPacket* p = packet.Packet;
        const double tb = av_q2d(in->time_base);
        // The shift becomes input ticks: with a 1/1000 time base, 2.5 s adds 2500 to each
        // timestamp.
        const auto offset = std::llround(shift / tb);
        if (p->pts != AV_NOPTS_VALUE)
            p->pts += offset;
        if (p->dts != AV_NOPTS_VALUE)
            p->dts += offset;
        // ASF stores one time per packet; for video that libavformat hands
        // out as the decoding time only. Matroska needs the showing time:
        // the same for a recorder's pictures, which are shown as decoded.
        if (p->pts == AV_NOPTS_VALUE)
            p->pts = p->dts;
        AVStream* out = ctx_->streams[index];
        // The muxer may set its own time base when the header is written, so the ticks are
        // converted here.
        av_packet_rescale_ts(p, in->time_base, out->time_base);
        p->stream_index = index;
        p->pos = -1;
        const long long order = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
        auto& last = lastDts_[static_cast<std::size_t>(index)];
        if (order <= last) {
            // A dropped packet is unreferenced here because it never reaches the muxer, which
            // would otherwise take it.
            av_packet_unref(p);
            return {};
        }
        last = order;
        const int written = av_interleaved_write_frame(ctx_, p);
        return written < 0 ? FfmpegError(written) : std::string();
    }

    std::string Finish() {
        const int trailer = av_write_trailer(ctx_);
        if (trailer < 0)
            return FfmpegError(trailer);
        // Buffered writes may fail without the trailer call reporting it; the I/O context keeps
        // that error.
        if (ctx_->pb != nullptr && ctx_->pb->error < 0)
            return FfmpegError(ctx_->pb->error);
        const int closed = avio_closep(&ctx_->pb);
        return closed < 0 ? FfmpegError(closed) : std::string();
    }

private:
    std::stop_token stop_;
    std::string path_;
    AVFormatContext* ctx_ = nullptr;
    int video_ = -1;
    int audio_ = -1;
    std::vector<long long> lastDts_;
    bool started_ = false;
};

} // namespace

double PlannedSeconds(const std::vector<PieceSource>& pieces) {
    double seconds = 0;
    for (const PieceSource& source : pieces)
        seconds += std::max(source.Piece.To - source.Piece.From, 0.0);
    return seconds;
}

PiecesOutcome WriteClipCopy(const std::vector<PieceSource>& pieces, const std::string& path,
                            std::stop_token stop, const FractionDone& done) {
    PiecesOutcome outcome;
    // Both are sized up front so that index i always means piece i, also when the copy ends early.
    outcome.Held.resize(pieces.size());
    outcome.Unread.resize(pieces.size());
    MatroskaOutput output(stop);
    if (std::string problem = output.Create(path); !problem.empty()) {
        outcome.Problem = problem;
        return outcome;
    }
    // A floor of one millisecond keeps the progress fraction defined when every piece is empty.
    const double planned = std::max(PlannedSeconds(pieces), 1e-3);
    ClipClock clock;
    double reported = -1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CutPiece& piece = pieces[i].Piece;
        RecordingReader reader;
        if (std::string problem = reader.Open(pieces[i].Video, stop); !problem.empty()) {
            outcome.Unread[i] = problem;
            continue;
        }
        if (!output.Started()) {
            if (std::string problem = output.Start(reader); !problem.empty()) {
                outcome.Problem = problem;
                return outcome;
            }
        }
        bool first = true;
        const double to = piece.ToEnd ? std::numeric_limits<double>::infinity() : piece.To;
        outcome.Held[i] = reader.ReadPiece(piece.From, to, [&](const RecordingPacket& packet) {
            if (first) {
                clock.BeginPiece(packet.Second);
                first = false;
            }
            clock.Held(packet.Second + packet.Duration);
            const AVStream* in = packet.Video ? reader.VideoStream() : reader.AudioStream();
            // Each packet's result overwrites Problem, and a non-empty one makes the callback
            // return false to the reader.
            outcome.Problem = output.Write(packet, in, clock.Shift() - reader.Zero());
            const double fraction = std::min(clock.End() / planned, 1.0);
            // Progress is reported only in steps of at least 1%; reported starts at -1, so the
            // first packet reports.
            if (done && fraction - reported >= 0.01) {
                reported = fraction;
                done(fraction);
            }
            return outcome.Problem.empty();
        });
        // This is checked before Problem, so a write broken off by the stop counts as cancelled.
        if (stop.stop_requested() || reader.StopReason() == "cancelled") {
            outcome.Cancelled = true;
            return outcome;
        }
        if (!outcome.Problem.empty())
            return outcome;
        if (!outcome.Held[i].Opened)
            outcome.Unread[i] = "holds nothing readable in the range";
    }
    // No piece opened, so no header was written and there is nothing to finish.
    if (!output.Started()) {
        outcome.Problem = "no recording of the range could be read";
        return outcome;
    }
    outcome.Problem = output.Finish();
    if (stop.stop_requested())
        outcome.Cancelled = true;
    return outcome;
}

} // namespace vireo
