/*
 * Records a libavformat input into a file by copying its packets on a worker thread that start()
 * launches. stop() and the silence limit reach that thread only through two atomics, which the
 * interrupt callback polls. run() opens the input and picks one stream per media kind. It then
 * builds an output with matching streams, in a container chosen from their codecs, and loops
 * reading, restamping and interleaving packets until the end, a stop, silence or an error.
 * Progress and the final outcome are posted as queued calls, so the signals are emitted on the
 * object's own thread rather than on the worker.
 */
#include "protocols/streaming/av_stream_recorder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QStringList>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

namespace vantrel {

namespace {

QString avError(int code) {
    // av_strerror fills the zeroed buffer with the library's text for a negative error code.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

qint64 monotonicMs() {
    // A single timer, started on first use, gives every caller the same monotonic origin; only
    // differences between its values are used.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// The container that keeps the stream as it came.
const char* containerFor(const AVFormatContext& in, const std::vector<int>& chosen) {
    // allMp3 starts true only for a non-empty choice and stays true only while every chosen codec
    // is MP3. One Windows Media codec among the streams is enough for ASF, and that test comes
    // before the RealMedia one.
    bool allMp3 = !chosen.empty();
    bool windowsMedia = false;
    bool realMedia = false;
    for (int i : chosen) {
        const AVCodecID id = in.streams[i]->codecpar->codec_id;
        allMp3 = allMp3 && id == AV_CODEC_ID_MP3;
        windowsMedia = windowsMedia || id == AV_CODEC_ID_WMAV1 || id == AV_CODEC_ID_WMAV2 ||
                       id == AV_CODEC_ID_WMV1 || id == AV_CODEC_ID_WMV2 || id == AV_CODEC_ID_WMV3;
        realMedia = realMedia || id == AV_CODEC_ID_COOK || id == AV_CODEC_ID_RV10 ||
                    id == AV_CODEC_ID_RV20 || id == AV_CODEC_ID_RV30 || id == AV_CODEC_ID_RV40;
    }
    if (allMp3) return "mp3";
    if (windowsMedia) return "asf";
    if (realMedia) return "rm";
    return "matroska";
}

// One stream per kind: of several variants (an HLS master playlist), the richest.
std::vector<int> chooseStreams(const AVFormatContext& in) {
    // Slots are indexed by media type; -1 means no stream of that kind has been seen yet.
    std::vector<int> best(AVMEDIA_TYPE_NB, -1);
    auto rate = [&](int i) {
        const AVStream* s = in.streams[i];
        const AVDictionaryEntry* variant = av_dict_get(s->metadata, "variant_bitrate", nullptr, 0);
        // An HLS variant's advertised bitrate takes precedence over the codec's bitrate.
        return variant ? std::atoll(variant->value) : s->codecpar->bit_rate;
    };
    for (unsigned i = 0; i < in.nb_streams; ++i) {
        const AVMediaType type = in.streams[i]->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO &&
            type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        // Only a strictly higher rate replaces the current pick, so among equal streams the first
        // one found is kept.
        if (best[type] < 0 || rate(static_cast<int>(i)) > rate(best[type]))
            best[type] = static_cast<int>(i);
    }
    std::vector<int> chosen;
    for (int i : best)
        if (i >= 0) chosen.push_back(i);
    // Sorting keeps the output streams in the same order as the input's.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        // pb is closed only when the muxer writes to a file and a file was opened; a failed
        // avio_open leaves it null.
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

AvStreamRecorder::AvStreamRecorder(Options options, QObject* parent)
    : StreamRecorder(parent), options_(std::move(options)) {}

AvStreamRecorder::~AvStreamRecorder() {
    // Stopping first lets a blocked read break out through the interrupt callback, so the join
    // does not have to wait for the silence limit.
    stop();
    if (thread_.joinable()) thread_.join();
}

QString AvStreamRecorder::systemCaFile() {
    const QString fromEnvironment = qEnvironmentVariable("SSL_CERT_FILE");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

bool AvStreamRecorder::hasMediaExtension(const QString& name) {
    static const QStringList known = {"mkv",  "mka", "mp3", "asf", "wma", "wmv", "rm",   "ra",
                                      "rmvb", "mp4", "m4a", "ts",  "aac", "ogg", "opus", "webm"};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // The dot must come after the last slash and must not be the name's first character: "a/.mkv"
    // and "dir.mkv/file" give false, while "a.MKV" gives true.
    return dot > slash + 1 && known.contains(name.mid(dot + 1).toLower());
}

void AvStreamRecorder::start() {
    // The library's own chatter would go to the terminal; what matters reaches the owner as
    // the recording's outcome.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    stopRequested_ = false;
    // The silence clock starts here, so a stalled connect counts toward the limit.
    lastPacketMs_ = monotonicMs();
    thread_ = std::thread([this] { run(); });
}

void AvStreamRecorder::stop() {
    stopRequested_ = true;
}

void AvStreamRecorder::run() {
    Outcome outcome = Outcome::kFailed;
    QString error;
    QString written;
    auto report = [&] {
        QMetaObject::invokeMethod(
            this, [this, outcome, error, written] { emit finished(outcome, error, written); },
            Qt::QueuedConnection);
    };

    // Stop and silence reach a blocked read through the interrupt callback.
    AVFormatContext* raw = avformat_alloc_context();
    // A nonzero return makes a blocked libavformat call give up with AVERROR_EXIT. It fires on
    // stop, or once no packet has arrived for silenceTimeoutMs.
    raw->interrupt_callback.callback = [](void* self) -> int {
        auto* r = static_cast<AvStreamRecorder*>(self);
        return r->stopRequested_ || monotonicMs() - r->lastPacketMs_ > r->options_.silenceTimeoutMs;
    };
    raw->interrupt_callback.opaque = this;
    AVDictionary* openOptions = nullptr;
    av_dict_set(&openOptions, "rtsp_transport", "tcp", 0);
    av_dict_set(&openOptions, "tls_verify", "1", 0);
    if (!options_.caFile.isEmpty())
        av_dict_set(&openOptions, "ca_file", options_.caFile.toUtf8().constData(), 0);
    const QByteArray url = options_.url.toUtf8();
    // On failure libavformat frees the context it was given, which is why the closer is attached
    // only after success.
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &openOptions);
    av_dict_free(&openOptions);
    if (rc < 0) {
        error = avError(rc);
        return report();
    }
    std::unique_ptr<AVFormatContext, InputCloser> in(raw);
    // Opening may have used up much of the silence budget, so the clock restarts before stream
    // probing.
    lastPacketMs_ = monotonicMs();
    if ((rc = avformat_find_stream_info(in.get(), nullptr)) < 0) {
        error = avError(rc);
        return report();
    }
    const std::vector<int> chosen = chooseStreams(*in);
    if (chosen.empty()) {
        error = QStringLiteral("No streams found.");
        return report();
    }
    // Streams that were not chosen are discarded, so the demuxer does not deliver their packets.
    for (unsigned i = 0; i < in->nb_streams; ++i)
        in->streams[i]->discard = std::find(chosen.begin(), chosen.end(), int(i)) == chosen.end()
                                      ? AVDISCARD_ALL
                                      : AVDISCARD_DEFAULT;

    AVFormatContext* outRaw = nullptr;
    const char* container = containerFor(*in, chosen);
    QString target = options_.outputPath;
    if (!hasMediaExtension(target))
        target += QLatin1Char('.') +
                  QString::fromLatin1(std::strcmp(container, "matroska") == 0 ? "mkv" : container);
    const QByteArray path = QFile::encodeName(target);
    avformat_alloc_output_context2(&outRaw, nullptr, container, path.constData());
    if (!outRaw) {
        error = QStringLiteral("No container for this stream.");
        return report();
    }
    std::unique_ptr<AVFormatContext, OutputCloser> out(outRaw);
    std::vector<int> outIndex(in->nb_streams, -1);
    for (int i : chosen) {
        AVStream* s = avformat_new_stream(out.get(), nullptr);
        if (!s || avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar) < 0) {
            error = QStringLiteral("Stream SETUP error.");
            return report();
        }
        // A codec tag copied from another container may be refused by this muxer; 0 lets the muxer
        // pick its own.
        s->codecpar->codec_tag = 0;
        s->time_base = in->streams[i]->time_base;
        outIndex[i] = s->index;
    }
    if ((rc = avio_open(&out->pb, path.constData(), AVIO_FLAG_WRITE)) < 0 ||
        (rc = avformat_write_header(out.get(), nullptr)) < 0) {
        error = avError(rc);
        return report();
    }
    // From this point the file exists, and its path is reported even when the recording later
    // fails.
    written = target;

    // in->duration is counted in AV_TIME_BASE units (microseconds), so dividing by 1000 gives ms;
    // 0 stands for an unknown length.
    const qint64 durationMs = in->duration > 0 ? in->duration / 1000 : 0;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    // Packets that came before their stream's first timestamp (RTP before the first sender
    // report): kept, and stamped from the first timestamp that follows.
    std::vector<std::vector<AVPacket*>> waiting(in->nb_streams);
    std::vector<int64_t> lastDts(in->nb_streams, AV_NOPTS_VALUE);
    // A stream's clock may jump back (RTP times re-based on the first sender report): later
    // packets are moved by the jump, keeping their spacing, so that decoding times increase.
    std::vector<int64_t> shift(in->nb_streams, 0);
    int64_t firstMs = AV_NOPTS_VALUE;
    // Starting at -1000 makes the first written packet (0 ms in) report progress at once; after
    // that, progress is reported about once per second of stream time.
    qint64 reportedMs = -1000;
    auto write = [&](AVPacket* p, int inIndex) {
        AVStream* from = in->streams[inIndex];
        AVStream* to = out->streams[outIndex[inIndex]];
        av_packet_rescale_ts(p, from->time_base, to->time_base);
        if (p->dts != AV_NOPTS_VALUE) {
            p->dts += shift[inIndex];
            if (p->pts != AV_NOPTS_VALUE) p->pts += shift[inIndex];
            // Worked example: with lastDts 100, a dts of 100 after the shift and a duration of 10,
            // the jump is 10. The dts becomes 110, and every later packet of the stream moves by
            // 10 as well.
            if (lastDts[inIndex] != AV_NOPTS_VALUE && p->dts <= lastDts[inIndex]) {
                const int64_t step = p->duration > 0 ? p->duration : 1;
                const int64_t jump = lastDts[inIndex] + step - p->dts;
                shift[inIndex] += jump;
                p->dts += jump;
                if (p->pts != AV_NOPTS_VALUE) p->pts += jump;
            }
            lastDts[inIndex] = p->dts;
        }
        p->stream_index = to->index;
        // The input byte position has no meaning in the output file.
        p->pos = -1;
        // The interleaving writer takes over the packet's data and leaves the packet blank, so the
        // same packet can be reused by the next read.
        return av_interleaved_write_frame(out.get(), p);
    };
    outcome = Outcome::kEnded;
    while (true) {
        rc = av_read_frame(in.get(), packet.get());
        if (rc < 0) {
            // Stop is checked first because an interrupt caused by stop also returns AVERROR_EXIT;
            // an EOF leaves the outcome as kEnded.
            if (stopRequested_)
                outcome = Outcome::kStopped;
            else if (rc == AVERROR_EXIT)
                outcome = Outcome::kSilent;
            else if (rc != AVERROR_EOF) {
                outcome = Outcome::kFailed;
                error = avError(rc);
            }
            break;
        }
        lastPacketMs_ = monotonicMs();
        const int i = packet->stream_index;
        // Packets of discarded or unknown streams are dropped.
        if (i < 0 || i >= int(outIndex.size()) || outIndex[i] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        if (packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE) {
            // A clone is held because packet is overwritten by the next read.
            waiting[i].push_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
            continue;
        }
        // All early packets take this packet's timestamps. The monotonic step in write then spaces
        // them apart and shifts the stream's later packets after them.
        for (AVPacket* early : waiting[i]) {
            early->pts = packet->pts;
            early->dts = packet->dts;
            write(early, i);
            av_packet_free(&early);
        }
        waiting[i].clear();
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // ms is the packet's presentation time (or its decoding time when there is none) in ms;
        // progress counts it from the first packet's time.
        const int64_t ms = av_rescale_q(ts, in->streams[i]->time_base, {1, 1000});
        if (firstMs == AV_NOPTS_VALUE) firstMs = ms;
        if ((rc = write(packet.get(), i)) < 0) {
            outcome = Outcome::kFailed;
            error = avError(rc);
            break;
        }
        if (ms - firstMs - reportedMs >= 1000) {
            reportedMs = ms - firstMs;
            QMetaObject::invokeMethod(
                this, [this, reportedMs, durationMs] { emit progress(reportedMs, durationMs); },
                Qt::QueuedConnection);
        }
    }
    // Packets still waiting, from a stream that never got a timestamp, are freed without being
    // written.
    for (auto& list : waiting)
        for (AVPacket* p : list)
            av_packet_free(&p);
    // Whatever ended the recording, the file is finished so that it plays.
    av_write_trailer(out.get());
    report();
}

}  // namespace vantrel
