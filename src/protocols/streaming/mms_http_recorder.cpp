/*
 * Records a Windows Media stream over HTTP in two stages. A probe connection learns the client id,
 * the broadcast flag and the ASF header without writing anything. A play connection then feeds
 * data through an MmsHttpStream, whose output callback appends to file_. When a play connection
 * ends early, resume() trims the file to what can be kept and asks again from that stream time,
 * using a budget of attempts that is refilled whenever a connection brought packets. finish() is
 * the single exit: it stops the client, adds an index when one is useful, closes or removes the
 * file, and posts finished().
 */
#include "protocols/streaming/mms_http_recorder.h"

#include <QMetaObject>

#include "protocols/http_response_header.h"
#include "protocols/streaming/stream_silence.h"

namespace vantrel {

MmsHttpRecorder::MmsHttpRecorder(Options options, QObject* parent)
    : StreamRecorder(parent), options_(std::move(options)), file_(options_.outputPath) {
    connect(&client_, &THTTPClient::OnHeader, this, &MmsHttpRecorder::onHeader);
    connect(&client_, &THTTPClient::OnData, this, &MmsHttpRecorder::onData);
    connect(&client_, &THTTPClient::OnDone, this, &MmsHttpRecorder::onDone);
}

MmsHttpRecorder::~MmsHttpRecorder() {
    // ignoreDone_ keeps a done event raised by stopping from reaching onDone during destruction.
    ignoreDone_ = true;
    client_.Stop(QString());
}

void MmsHttpRecorder::start() {
    address_ = options_.url;
    // On the wire an "mms://" address is HTTP.
    if (address_.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive))
        address_.replace(0, 3, QStringLiteral("http"));
    attemptsLeft_ = std::max(1, options_.attempts);
    // The file is opened ReadWrite rather than write-only so that resume() can read back what it
    // already holds.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        finish(Outcome::kFailed, QStringLiteral("Cannot write ") + options_.outputPath +
                                     QStringLiteral(": ") + file_.errorString());
        return;
    }
    request(Stage::kProbe, 0);
}

void MmsHttpRecorder::stop() {
    finish(Outcome::kStopped, {});
}

void MmsHttpRecorder::request(Stage stage, qint64 startMs) {
    stage_ = stage;
    QString error;
    if (!client_.SetURL(address_, &error)) {
        finish(Outcome::kFailed, error);
        return;
    }
    client_.TimeOut = options_.timeOutMs;
    client_.AutoResume = false;
    client_.RawRequest = stage == Stage::kProbe
                             ? MmsHttpStream::probeRequest()
                             : MmsHttpStream::playRequest(clientId_, startMs, !broadcast_);
    // Counting the packets at the start of each connection lets onDone tell whether this
    // connection brought any.
    packetsBefore_ = stream_ ? stream_->packetsWritten() : 0;
    if (!client_.Start()) finish(Outcome::kFailed, QStringLiteral("Cannot connect to ") + address_);
}

// Ends the current connection (its end is not an event of the recording) and makes another.
void MmsHttpRecorder::restart(Stage stage, qint64 startMs) {
    // Any done event that Stop raises while the flag is set is dropped, and the flag is cleared
    // before the next connection starts.
    ignoreDone_ = true;
    client_.Stop(QString());
    ignoreDone_ = false;
    request(stage, startMs);
}

// Plays on from what the file holds: whole packets are kept, the rest asked again.
void MmsHttpRecorder::resume() {
    // Buffered writes must reach the file before resumePoint reads it.
    file_.flush();
    MmsHttpStream::Options from;
    qint64 startMs = 0;
    if (auto point = MmsHttpStream::resumePoint(file_)) {
        // Cutting the file to keepBytes drops a partly written packet. The new stream then counts
        // on from the packets already kept and does not write the header again.
        file_.resize(point->keepBytes);
        from.writeHeader = false;
        from.packetsHeld = point->packets;
        from.properties = point->properties;
        from.indexedPackets = point->indexedPackets;
        startMs = point->streamTimeMs;
    } else {
        // Without a usable resume point the file starts over, header included.
        file_.resize(0);
    }
    // Seeking to the end makes new writes follow the kept bytes.
    file_.seek(file_.size());
    stream_ = std::make_unique<MmsHttpStream>(from, [this](QByteArrayView b) { write(b); });
    request(Stage::kPlay, startMs);
}

void MmsHttpRecorder::onHeader() {
    const HttpResponseHeader& header = client_.ResponseHeader();
    const int status = header.statusCode();
    // A server may not know the address's parameters after ";".
    if (status == 404 && address_.contains(QLatin1Char(';'))) {
        address_.truncate(address_.indexOf(QLatin1Char(';')));
        restart(stage_, 0);
        return;
    }
    if (status >= 400) {
        finish(
            Outcome::kFailed,
            QStringLiteral("The server answered %1 %2.").arg(status).arg(HttpStatusText(status)));
        return;
    }
    const MmsHttpStream::Answer answer = MmsHttpStream::answer(header);
    if (!answer.stream) {
        finish(Outcome::kFailed, address_ + QStringLiteral(" is not a Windows Media stream."));
        return;
    }
    if (stage_ == Stage::kProbe) {
        clientId_ = answer.clientId;
        broadcast_ = answer.broadcast;
        // The probe only learns the header: nothing of it goes into the file.
        MmsHttpStream::Options probe;
        probe.writeHeader = false;
        stream_ = std::make_unique<MmsHttpStream>(probe, [](QByteArrayView) {});
    } else if (!stream_) {
        // The first play connection starts a stream that writes the header; after resume(), the
        // stream made there is kept.
        stream_ = std::make_unique<MmsHttpStream>(MmsHttpStream::Options{},
                                                  [this](QByteArrayView b) { write(b); });
    }
}

void MmsHttpRecorder::onData(const char* data, qint64 length) {
    if (stage_ == Stage::kDone || !stream_) return;
    const auto result = stream_->feed(QByteArrayView(data, length));
    // Writes happen inside feed through the callback, so a write failure shows only after feed
    // returns.
    if (writeFailed_) {
        finish(Outcome::kFailed, QStringLiteral("Cannot write ") + options_.outputPath +
                                     QStringLiteral(": ") + file_.errorString());
        return;
    }
    if (result == MmsHttpStream::Result::kError) {
        finish(Outcome::kFailed, stream_->error());
        return;
    }
    if (stage_ == Stage::kProbe) {
        if (stream_->hasHeader()) {
            // Once the header is known, the probe connection is given up and playing starts from
            // 0.
            stream_.reset();
            restart(Stage::kPlay, 0);
        }
        return;
    }
    emit progress(stream_->mediaMs(), stream_->durationMs());
    if (result == MmsHttpStream::Result::kEnded) finish(Outcome::kEnded, {});
}

void MmsHttpRecorder::onDone(int code) {
    if (ignoreDone_ || stage_ == Stage::kDone) return;
    if (stage_ == Stage::kProbe) {
        if (stream_ && stream_->hasHeader()) {
            stream_.reset();
            request(Stage::kPlay, 0);
        } else {
            finish(Outcome::kFailed, client_.FinalText().isEmpty()
                                         ? address_ + QStringLiteral(" sent no stream header.")
                                         : client_.FinalText());
        }
        return;
    }
    // The connection ended before the stream's end.
    if (code == THTTPClient::kDoneTimeOut && stream_ &&
        StreamSilence::mms(stream_->mediaMs(), stream_->durationMs()) ==
            StreamSilence::Verdict::kComplete) {
        finish(Outcome::kEnded, {});
        return;
    }
    const bool broughtPackets = stream_ && stream_->packetsWritten() > packetsBefore_;
    // Only connections that brought no packets use up attempts: with 3 attempts, three fruitless
    // connections in a row end the recording, as silent if the last one timed out.
    if (!broughtPackets && --attemptsLeft_ <= 0) {
        finish(code == THTTPClient::kDoneTimeOut ? Outcome::kSilent : Outcome::kFailed,
               client_.FinalText());
        return;
    }
    if (broughtPackets) attemptsLeft_ = std::max(1, options_.attempts);
    resume();
}

void MmsHttpRecorder::write(QByteArrayView bytes) {
    if (writeFailed_) return;
    if (file_.write(bytes.data(), bytes.size()) != bytes.size()) writeFailed_ = true;
}

void MmsHttpRecorder::finish(Outcome outcome, const QString& error) {
    // Guards against a second finish, whether from stop or from a late event.
    if (stage_ == Stage::kDone) return;
    stage_ = Stage::kDone;
    ignoreDone_ = true;
    client_.Stop(QString());
    QString path;
    if (file_.isOpen()) {
        const QString lower = address_.toLower();
        // The recording is treated as video when the address names a .wmv file, with or without a
        // query.
        const bool video =
            lower.endsWith(QLatin1String(".wmv")) || lower.contains(QLatin1String(".wmv?"));
        // An index makes the recording seekable; only a file with its header can have one.
        if (stream_ && stream_->hasHeader() && file_.size() > 0 &&
            (stream_->anyIndexed() || video)) {
            file_.seek(file_.size());
            write(stream_->index(video));
        }
        // A file left empty is removed, and no path is reported for it.
        const bool empty = file_.size() == 0;
        file_.close();
        if (empty)
            file_.remove();
        else
            path = options_.outputPath;
    }
    // finished() is queued rather than emitted directly, so it never reaches the owner from inside
    // this call.
    QMetaObject::invokeMethod(
        this, [this, outcome, error, path] { emit finished(outcome, error, path); },
        Qt::QueuedConnection);
}

}  // namespace vantrel
