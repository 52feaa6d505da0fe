#include "engine/segment_controller.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <algorithm>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/connection_setup.h"
#include "engine/content_disposition.h"
#include "engine/download_job.h"
#include "engine/index_sections.h"
#include "engine/job_index.h"
#include "engine/unique_free_name.h"
#include "protocols/http_date.h"
#include "protocols/http_response_header.h"
#include "protocols/link_file_name.h"
#include "protocols/redirect_target.h"
#include "protocols/url_rec.h"

namespace vantrel {

namespace {

// A job holds its connections back while this many bytes wait for the disk.
constexpr qint64 kBacklogLimit = 5120000;
// Received data goes to the writer in pieces of this size: few enough hand-overs at any
// speed, little memory per connection.
constexpr qint64 kMinBufferCapacity = 512 * 1024;
constexpr qint64 kProgressIntervalMs = 500;
// A connection asks for a section this much at a time: a section shortened for a helper then
// ends where a request ends, and no transfer is cut with data still on its way.
constexpr qint64 kRequestSpan = 8 * 1024 * 1024;
// A running request is cut for a helper only when this much of it is left beyond the cut.
constexpr qint64 kMinRequestCut = 2 * 1024 * 1024;
// The first request learns the size: small, so a small file is not fetched whole by it.
constexpr qint64 kFirstRequestSpan = 1024 * 1024;
// The index is saved this often while data arrives (the data it claims was written first).
constexpr int kTickMs = 250;
constexpr int kTicksPerSecond = 1000 / kTickMs;
// ... and after this much data, whichever comes first: at full speed a quarter of a second is
// a lot of data to fetch again after a crash.
constexpr qint64 kCheckpointBytes = 32 * 1024 * 1024;

QString text(const QByteArray& value) {
    return QString::fromLatin1(value);
}

}  // namespace

SegmentController::SegmentController(TDClass& job, QObject* parent)
    : QObject(parent),
      job_(job),
      writer_(&DiskWriter::shared()),
      factory_([] { return std::make_unique<THTTPClient>(); }) {
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &SegmentController::tick);
}

SegmentController::~SegmentController() {
    if (channel_) channel_->detach();
    for (auto& c : HTTPs)
        c->worker().disconnect(this);
}

// --- Logging --------------------------------------------------------------------------------

void SegmentController::log(const QString& connection, int kind, int code, const QString& text) {
    emit job_.OnLog(&job_, connection, 1, code, kind, text);
}

bool SegmentController::detailed() const {
    return job_.LogKinds.size() >= 4 && job_.LogKinds.at(3) == QLatin1Char('1');
}

void SegmentController::detail(const QString& connection, const QString& text) {
    if (detailed()) log(connection, 3, 0, text);
}

// --- Starting and stopping a run ------------------------------------------------------------

bool SegmentController::startRun() {
    stopping_ = false;
    ticks_ = 0;
    nextConnectionNumber_ = 0;
    endedCleanly_ = false;
    compressed_ = false;
    singleConnection_ = true;
    resumedRun_ = false;
    held_.clear();
    speed_.reset();
    bytesAtLastTick_ = job_.BytesRead;
    jobLimit_.setLimit(job_.SpeedLimit);
    tickClock_.start();
    tick_.start();

    if (resumeFromIndex()) return job_.HTTPWrk > 0;

    map_.Clear();
    job_.BytesRead = 0;
    job_.StoreType = 0;
    job_.flStarted = false;
    job_.ElapsedTime = 0;
    validator_.clear();
    TVTClient& first = *newConnection();
    // The first request asks for a range at once: the first answer tells whether the server
    // honours ranges, and no connection is opened, nor anything fetched twice, to find out.
    first.assign(0, -1);
    first.worker().PostData = job_.PostData;
    startConnection(first, true);
    return job_.HTTPWrk > 0;
}

void SegmentController::stopRun(std::function<void()> done) {
    stopping_ = true;
    tick_.stop();
    const bool keepData = job_.StatusKind != JobStatus::kErrorStopped;
    for (auto& c : HTTPs) {
        if (keepData) flush(*c);
        dropWorker(*c, QStringLiteral("stopped"));
    }
    // A stopped download resumes from an index that holds only what is on the disk. A
    // complete one needs no index: completion cuts it off.
    const bool complete = job_.FileLength >= 0 ? job_.BytesRead >= job_.FileLength : endedCleanly_;
    if (keepData && job_.BytesRead > 0 && !complete) checkpoint(true);
    HTTPs.clear();
    held_.clear();
    job_.HTTPWrk = 0;
    if (!channel_) {
        done();
        return;
    }
    stopDone_ = std::move(done);
    writer_->close(channel_);
}

// --- Connections ----------------------------------------------------------------------------

TVTClient* SegmentController::newConnection(const QString& indexName) {
    // Names are the prefix and a number no other connection of the run had.
    if (indexName.startsWith(job_.NamePrefix())) {
        bool numeric = false;
        const int number = QStringView(indexName).mid(job_.NamePrefix().size()).toInt(&numeric);
        if (numeric) nextConnectionNumber_ = std::max(nextConnectionNumber_, number + 1);
    }
    const QString name = indexName.isEmpty()
                             ? job_.NamePrefix() + QString::number(nextConnectionNumber_++)
                             : indexName;
    auto connection = std::make_unique<TVTClient>(factory_(), name);
    TVTClient* c = connection.get();
    c->setCapacity(std::max(CurrentSettings()->MinHelpSize, kMinBufferCapacity));
    connectWorker(*c);
    HTTPs.push_back(std::move(connection));
    return c;
}

// The handlers hold the connection itself: a connection leaves HTTPs only through dropWorker,
// which cuts them off first.
void SegmentController::connectWorker(TVTClient& c) {
    THTTPClient* worker = &c.worker();
    TVTClient* owner = &c;
    // The body is read straight into the connection's piece (keep never leaves it full).
    worker->BodyBuffer = [this, owner](qint64* room) -> char* {
        if (!channel_) return nullptr;
        Piece& piece = owner->buffer(writer_->pool());
        *room = readAllowance(piece.room());
        return piece.freeRoom();
    };
    connect(worker, &THTTPClient::OnHeader, this, [this, owner] { onHeader(*owner); });
    connect(worker, &THTTPClient::OnData, this,
            [this, owner](const char* data, qint64 length) { onData(*owner, data, length); });
    connect(worker, &THTTPClient::OnDone, this,
            [this, owner](int reason) { onDone(*owner, reason); });
    connect(worker, &THTTPClient::OnStatus, this,
            [this, owner](const QString& text, int flags, int kind) {
                onStatus(*owner, text, flags, kind);
            });
}

void SegmentController::dropWorker(TVTClient& c, const QString& reason) {
    THTTPClient& worker = c.worker();
    worker.disconnect(this);
    worker.BodyBuffer = nullptr;
    worker.Stop(reason);
    // The worker may be inside its own signals: it goes when the event loop is free.
    c.releaseWorker()->deleteLater();
}

bool SegmentController::owns(const TVTClient* c) const {
    return std::ranges::any_of(HTTPs, [c](const auto& owned) { return owned.get() == c; });
}

int SegmentController::workingCount() const {
    return static_cast<int>(
        std::count_if(HTTPs.begin(), HTTPs.end(), [](const auto& c) { return c->working; }));
}

void SegmentController::setWorking(TVTClient& c, bool working) {
    c.working = working;
    job_.HTTPWrk = workingCount();
}

void SegmentController::startConnection(TVTClient& c, bool start) {
    THTTPClient& w = c.worker();
    if (!PrepareJobConnection(w, job_, *CurrentSettings())) {
        job_.StatusKind = JobStatus::kErrorStopped;
        closeConnection(c);
        return;
    }
    // The request starts at the job's address: a chain of redirects, if any, begins anew.
    c.redirects = 0;
    // The next part of the section: from NextPos, at most a span, never past its end.
    const qint64 end = c.sectionEnd(job_.FileLength);
    const bool rangesKnownRefused = job_.flStarted && !job_.flCanResume;
    w.SetRegetPos(c.NextPos);
    const qint64 span = job_.flStarted || resumedRun_ ? kRequestSpan : kFirstRequestSpan;
    if (rangesKnownRefused || c.triedWithoutRange)
        w.SetRegetTo(0);
    else if (!w.ClosedRanges() && end >= 0)
        // Without closed ranges every request ends with a cut connection: one per section.
        w.SetRegetTo(std::max(c.NextPos, end));
    else
        w.SetRegetTo(std::max<qint64>(
            c.NextPos, end < 0 ? c.NextPos + span - 1 : std::min(end, c.NextPos + span - 1)));
    c.reportedPos = c.NextPos;
    w.SizeLimit = 0;
    // Ranges of a file already begun carry its validator: a changed file is sent whole.
    w.IfRange = job_.flStarted || resumedRun_ ? validator_ : QString();
    if (!start) return;

    if (detailed())
        detail(c.name(), QStringLiteral("Starting download. Start - %1, End - %2")
                             .arg(w.RegetPos())
                             .arg(w.RegetTo()));
    emit job_.OnThreadCreate(&job_, c.name());
    setWorking(c, true);
    if (!w.Start()) {
        detail(c.name(), QStringLiteral("Cannot start, closing... (1)"));
        setWorking(c, false);
        closeConnection(c);
    }
}

void SegmentController::abortConnection(TVTClient& c, const QString& reason) {
    if (c.worker().Busy()) c.worker().Stop(reason);
}

// --- Answers --------------------------------------------------------------------------------

void SegmentController::onHeader(TVTClient& c) {
    if (!job_.Running() || stopping_) return;
    const int status = c.worker().StatusCode();
    // Redirects and errors are handled when their transfer ends.
    if (status >= 300) return;
    if (!job_.flStarted)
        firstAnswer(c);
    else
        laterAnswer(c);
}

void SegmentController::firstAnswer(TVTClient& c) {
    WriteProgramLog(QStringLiteral("ReceiveHeader"));
    THTTPClient& w = c.worker();
    // A copy: what follows may restart the worker.
    const HttpResponseHeader header = w.ResponseHeader();
    const auto settings = CurrentSettings();

    compressed_ = header.value("Content-Encoding").value_or("").trimmed().toLower() == "gzip";
    job_.LastContentType = text(header.value("Content-Type").value_or(""));
    if (job_.ContentType.isEmpty() && !job_.LastContentType.contains(QStringLiteral("text/")))
        job_.ContentType = job_.LastContentType;

    // The validator of the file: a strong ETag, else its date. Weak tags cannot make ranges
    // conditional.
    const QString etag = text(header.value("ETag").value_or(""));
    const QString lastModified = text(header.value("Last-Modified").value_or(""));
    const QString validator =
        !etag.isEmpty() && !etag.startsWith(QStringLiteral("W/")) ? etag : lastModified;
    // The file's date: from the answer that starts the file, or from the first answer of a
    // resumed run when the date is not known yet (vantrel-get keeps no list).
    const std::optional<QDateTime> modified =
        parseHttpDate(header.value("Last-Modified").value_or(""));
    if (w.RegetPos() == 0)
        job_.FileDateTime = modified ? oleFromDateTime(*modified) : oleNow();
    else if (job_.FileDateTime < 0 && modified)
        job_.FileDateTime = oleFromDateTime(*modified);

    // The address that answered, when a redirect led there.
    TURLRec current;
    const bool redirected = current.SetURL(job_.CurrentURL()) && w.GetURL() != current.GetURL();

    // The target's name, from the answer, while nothing is received.
    if (&c == HTTPs.front().get() && job_.BytesRead == 0 && !resumedRun_) {
        QString name = job_.FName;
        const bool derived =
            job_.FName == LinkFileName(job_.CurrentURL(), true) || job_.HasPlaceholderName();
        if (!job_.flNameChanged && derived) {
            if (redirected) {
                const QString redirectedName = LinkFileName(w.GetURL(), true);
                if (!redirectedName.isEmpty()) name = redirectedName;
            }
            const QString disposition =
                ContentDispositionFileName(header.value("Content-Disposition").value_or(""));
            if (!disposition.isEmpty())
                name = disposition;
            else if (job_.LastContentType.contains(QStringLiteral("application/pdf")) &&
                     !name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                name += QStringLiteral(".pdf");
        }
        name = safeFileName(name, settings->DefFileName);
        if (name != job_.FName) {
            if (job_.NameTaken(name)) {
                if (settings->OverwriteMode == 3) {
                    job_.ErrorText = withLineBreaks(Msg(192));
                    job_.StatusKind = JobStatus::kErrorStopped;
                    job_.Stop();
                    return;
                }
                if (settings->OverwriteMode == 2) {
                    name = UniqueFreeName(job_.FFolder, name, job_.WorkFileExtension);
                    log(c.name(), 54, 0, Msg(282));
                }
            }
            job_.FName = name;
        }
        job_.flNameChanged = true;
    }
    // Later connections go straight to the address that answered: the redirect is followed
    // once, not by every request (a link that works once keeps working).
    if (redirected) job_.SelectAlternate(w.GetURL());

    // The size, and whether the server honours ranges.
    const auto range = header.contentRange();
    const std::optional<qint64> length = header.contentLength();
    qint64 size = -1;
    if (range && range->total >= 0) size = range->total;
    if (length && !range) size = std::max(size, *length);
    const bool sizeChanged = resumedRun_ && size >= 0 && size != job_.FileLength;
    const qint64 asked = w.RegetPos();
    if (range) {
        // Data at a wrong offset, or of another file, is worse than no data.
        if (range->first != asked || sizeChanged) {
            job_.FileLength = size;
            refuseRanges(c);
        } else {
            job_.FileLength = size;
            confirmRanges(asked > 0 || job_.BytesRead > 0);
        }
    } else if (w.StatusCode() == 206 && length &&
               asked + *length == (job_.FileLength > 0 ? job_.FileLength : *length)) {
        // A range without Content-Range is taken only as the rest of the file from where it
        // was asked: its length says so. It cannot show where another range would start, so
        // a download that begins this way stays with the one connection.
        if (job_.FileLength <= 0) job_.FileLength = *length;
        confirmRanges(true);
        if (!resumedRun_) singleConnection_ = true;
    } else if (asked > 0 || resumedRun_) {
        job_.FileLength = size;
        refuseRanges(c);
    } else {
        // A whole answer to "bytes=0-": the server does not honour ranges.
        job_.FileLength = size;
        job_.flCanResume = false;
        job_.ResumeSupport = 2;
        singleConnection_ = true;
        log(c.name(), 54, 0, Msg(112));
    }
    validator_ = validator;
    job_.flStarted = true;
    if (!channel_) openWorkFile();
    if (job_.StatusKind == JobStatus::kErrorStopped) return;
    if (!resumedRun_) {
        reserve();
        if (job_.flCanResume && job_.FileLength > 0 && !singleConnection_) cutIntoSections(c);
        checkpoint();
    }
    WriteProgramLog(QStringLiteral("/ReceiveHeader"));
}

void SegmentController::confirmRanges(bool withMessage) {
    const bool wasConfirmed = job_.flCanResume;
    job_.flCanResume = true;
    job_.ResumeSupport = 1;
    singleConnection_ = false;
    if (withMessage || !wasConfirmed) log(job_.NamePrefix() + QLatin1Char('0'), 54, 0, Msg(111));
}

void SegmentController::refuseRanges(TVTClient& answering) {
    // The file starts over with the connection that answered, from byte 0: nothing of
    // another version of the file may stay.
    for (auto& c : HTTPs)
        if (c.get() != &answering) dropWorker(*c, QStringLiteral("ranges refused"));
    std::erase_if(HTTPs, [&](const auto& c) { return c.get() != &answering; });
    held_.clear();
    job_.flCanResume = false;
    job_.ResumeSupport = 2;
    singleConnection_ = true;
    answering.assign(0, -1);
    answering.offset = 0;
    writer_->pool().give(answering.takeBuffer());
    // A whole answer carries on from byte 0; a range of another version cannot, and the
    // connection asks again from the start.
    if (answering.worker().StatusCode() != 200) {
        answering.restartRequested = true;
        abortConnection(answering, QStringLiteral("the file changed"));
    }
    job_.BytesRead = 0;
    job_.AverageSpeed = -1;
    job_.LastStartTime = oleNow();
    job_.StoreType = 0;
    map_.Clear();
    resumedRun_ = false;
    log(answering.name(), 54, 0, Msg(112));
    if (channel_) {
        reserve();
        checkpoint();
    }
}

void SegmentController::cutIntoSections(TVTClient& first) {
    if (workingCount() > 1) return;
    const auto settings = CurrentSettings();
    const qint64 size = job_.FileLength;
    if (size / settings->MinHelpSize < job_.Threads) {
        job_.Threads = static_cast<int>(size / settings->MinHelpSize + 1);
        log(first.name(), 54, 0, MessageFill(283).s(QString::number(job_.Threads)).text());
    }
    job_.Threads = std::clamp(job_.Threads, 1, TDClass::kMaxThreads);
    job_.BlockSize = (size / 1024 + 1) / job_.Threads + 1;
    qint64 blockBytes = job_.BlockSize * 1024;
    // A server may ask for fewer connections; it cannot leave part of the file to none.
    bool numeric = false;
    const qint64 wanted = text(first.worker().ResponseHeader().value("MaxConnections").value_or(""))
                              .toLongLong(&numeric);
    if (numeric && wanted > 0) {
        const qint64 sections = std::min<qint64>(wanted, TDClass::kMaxThreads);
        job_.BlockSize = ((size + sections - 1) / sections + 1023) / 1024;
        blockBytes = job_.BlockSize * 1024;
    }
    const qint64 sections = std::max<qint64>(1, (size + blockBytes - 1) / blockBytes);
    // The first section keeps at least what its running request asks for; the others share
    // the rest evenly.
    const qint64 asked = first.worker().RegetTo();
    first.End = sections == 1 ? size - 1 : std::min(std::max(blockBytes - 1, asked), size - 1);
    if (asked <= 0 || asked > first.End || !first.worker().ClosedRanges())
        first.worker().SetRegetTo(first.End);
    const qint64 rest = size - first.End - 1;
    const qint64 others = std::min(sections - 1, rest);
    for (qint64 k = 0; k < others; ++k) {
        TVTClient& c = *newConnection();
        const qint64 base = first.End + 1 + rest * k / others;
        c.assign(base, first.End + rest * (k + 1) / others);
        startConnection(c, true);
        if (stopping_) return;
    }
    singleConnection_ = false;
}

void SegmentController::laterAnswer(TVTClient& c) {
    THTTPClient& w = c.worker();
    const HttpResponseHeader& header = w.ResponseHeader();
    const auto range = header.contentRange();
    // Another version of the file: a whole answer to a conditional range, or another total.
    const bool changed = (w.StatusCode() == 200 && !w.IfRange.isEmpty()) ||
                         (range && job_.FileLength > 0 && range->total != job_.FileLength);
    if (changed) {
        const std::optional<qint64> length = header.contentLength();
        job_.FileLength = range ? range->total : length.value_or(-1);
        validator_.clear();
        refuseRanges(c);
        return;
    }
    if (w.StatusCode() == 206 && !range &&
        w.RegetPos() + header.contentLength().value_or(-1) != job_.FileLength) {
        fallBackToWholeFile(c, QStringLiteral("A range answer without Content-Range."));
        return;
    }
    if (w.StatusCode() == 200 && job_.flCanResume && w.RegetPos() > 0) {
        detail(c.name(), QStringLiteral("Received 200 Ok."));
        abortConnection(c, QStringLiteral("a whole file instead of a range"));
    }
}

void SegmentController::fallBackToWholeFile(TVTClient& c, const QString& why) {
    log(c.name(), 0, 0, why + QStringLiteral(" The file is read from its start without ranges."));
    refuseRanges(c);
    c.triedWithoutRange = true;
    // The answer to a request without a range is a first answer: it tells the size again.
    job_.flStarted = false;
    if (!c.worker().Busy() && std::exchange(c.restartRequested, false)) {
        c.worker().StartDelay = 0;
        startConnection(c, true);
    }
}

// --- Data -----------------------------------------------------------------------------------

void SegmentController::onData(TVTClient& c, const char* data, qint64 length) {
    if (!job_.Running() || stopping_) return;
    limitReads(c, length);
    if (c.worker().StatusCode() >= 300 || !job_.flStarted) return;
    const qint64 end = c.sectionEnd(job_.FileLength);
    qint64 n = length;
    bool cut = false;
    if (end >= 0 && c.NextPos + n > end + 1) {
        n = end + 1 - c.NextPos;
        cut = true;
        if (detailed())
            detail(c.name(), QStringLiteral("Recalculate Count for the thread, Count = %1").arg(n));
    }
    if (n > 0) {
        map_.Add(n, c.NextPos - c.offset);
        keep(c, data, n);
        if (job_.StatusKind != JobStatus::kErrorStopped) {
            job_.BytesRead += n;
            job_.RunBytes += n;
        }
        progressLine(c, 1);
        if (job_.BytesRead - bytesAtLastCheckpoint_ >= kCheckpointBytes) checkpoint();
    }
    if (cut || (end >= 0 && c.NextPos > end)) {
        detail(c.name(), QStringLiteral("Recalculated, aborting..."));
        abortConnection(c, QStringLiteral("section complete"));
        return;
    }
    holdIfBacklogged(c);
}

void SegmentController::keep(TVTClient& c, const char* data, qint64 length) {
    if (!channel_) {
        c.NextPos += length;
        return;
    }
    Piece* piece = &c.buffer(writer_->pool());
    if (data == piece->freeRoom()) {
        // Read in place (BodyBuffer): only counted.
        piece->commit(length);
        c.NextPos += length;
    } else {
        while (length > 0) {
            if (piece->room() == 0) {
                flush(c);
                piece = &c.buffer(writer_->pool());
            }
            const qint64 part = std::min(length, piece->room());
            piece->append(data, part);
            c.NextPos += part;
            data += part;
            length -= part;
        }
    }
    if (piece->room() == 0) flush(c);
}

void SegmentController::flush(TVTClient& c) {
    if (c.buffered() == 0 || !channel_) return;
    const qint64 position = c.bufferPosition();
    writer_->write(channel_, position, c.takeBuffer());
}

void SegmentController::holdIfBacklogged(TVTClient& c) {
    if (!channel_ || channel_->backlog() <= kBacklogLimit || c.held(ReadHold::kWriter)) return;
    c.hold(ReadHold::kWriter);
    held_.push_back(&c);
    channel_->wakeBelow(kBacklogLimit);
}

void SegmentController::releaseHeld() {
    if (!channel_ || channel_->backlog() > kBacklogLimit) return;
    const std::vector<TVTClient*> held = std::exchange(held_, {});
    for (TVTClient* c : held)
        if (owns(c)) c->release(ReadHold::kWriter);
}

qint64 SegmentController::readAllowance(qint64 room) const {
    if (jobLimit_.limited()) room = jobLimit_.allowance(room);
    return sharedLimit_ ? sharedLimit_->allowance(room) : room;
}

void SegmentController::limitReads(TVTClient& c, qint64 bytes) {
    if (jobLimit_.limited()) applyLimit(c, bytes, jobLimit_, ReadHold::kJobSpeedLimit);
    if (sharedLimit_) applyLimit(c, bytes, *sharedLimit_, ReadHold::kSpeedLimit);
}

void SegmentController::applyLimit(TVTClient& c, qint64 bytes, ReadLimit& limit, ReadHold reason) {
    if (limit.count(bytes) || c.held(reason)) return;
    c.hold(reason);
    const QPointer<THTTPClient> worker(&c.worker());
    limit.waitForRoom(this, [this, worker, reason] {
        TVTClient* held = connectionOf(worker);
        if (!held) return true;  // it has gone: nothing to resume
        // The writer's back-pressure: a job far behind on the disk stays held for now.
        if (channel_ && channel_->backlog() > kBacklogLimit * 6 / 5) return false;
        held->release(reason);
        return true;
    });
}

TVTClient* SegmentController::connectionOf(const THTTPClient* worker) const {
    if (!worker) return nullptr;
    for (const auto& c : HTTPs)
        if (c->hasWorker() && &c->worker() == worker) return c.get();
    return nullptr;
}

void SegmentController::progressLine(TVTClient& c, int kind) {
    if (kind == 1 && c.progressClock.isValid() && c.progressClock.elapsed() < kProgressIntervalMs)
        return;
    c.progressClock.start();
    const qint64 start = c.worker().RegetPos();
    const qint64 end = c.sectionEnd(job_.FileLength);
    const qint64 received = c.NextPos - start;
    QString line;
    if (end >= start) {
        const qint64 section = end - start + 1;
        line = MessageFill(193)
                   .s1(QLocale().toString(received))
                   .s2(QLocale().toString(section))
                   .s3(QString::number(qRound(100.0 * received / section)))
                   .text();
    } else {
        line = MessageFill(194).s(QLocale().toString(received)).text();
    }
    c.reportedPos = c.NextPos;
    log(c.name(), kind, 0, line);
}

// --- Ends of transfers ----------------------------------------------------------------------

void SegmentController::onStatus(TVTClient& c, const QString& text, int flags, int kind) {
    if (kind == THTTPClient::kProgress) return;
    const int direction =
        kind == THTTPClient::kCountdown && (flags & THTTPClient::kContinuation) ? 0 : 1;
    const int code = kind == THTTPClient::kProtocolText ? (flags & 3) : 0;
    emit job_.OnLog(&job_, c.name(), direction, code, kind, text);
}

void SegmentController::onDone(TVTClient& c, int reason) {
    if (!job_.Running() || stopping_) return;
    flush(c);
    THTTPClient& w = c.worker();
    const int status = w.StatusCode();
    job_.LastHttpStatus = status;
    if (c.NextPos != c.reportedPos) progressLine(c, 53);
    if (detailed())
        detail(
            c.name(),
            QStringLiteral("Close connection. Status - %1, Reason - %2").arg(status).arg(reason));
    setWorking(c, false);
    if (std::exchange(c.restartRequested, false)) {
        w.StartDelay = 0;
        startConnection(c, true);
        return;
    }

    if (job_.FileLength < 0 && job_.flStarted && status >= 200 && status < 300) {
        // An unknown size has no count to check: only the protocol's own end makes it whole.
        const bool chunked = w.ResponseHeader().isChunked();
        endedCleanly_ = chunked ? w.Complete()
                                : reason == THTTPClient::kDoneClosed &&
                                      w.LastError() != THTTPClient::kSocketError;
    }
    if (w.LastError() == THTTPClient::kRangeMismatch) {
        // Not a passing failure: the same ranges would be answered the same way.
        fallBackToWholeFile(c, QStringLiteral("A range answer for another range than asked."));
        return;
    }
    if (IsRedirectStatus(status) && followRedirect(c)) return;
    if (status == 416 && c.NextPos == 0 && !c.triedWithoutRange) {
        // An empty file has no byte 0 to ask for: ask for the file without a range.
        c.triedWithoutRange = true;
        startConnection(c, true);
        return;
    }
    const bool completedWell = w.Complete() && status >= 200 && status < 300;
    if (completedWell && job_.flCanResume && !c.sectionDone(job_.FileLength)) {
        // One request of the section is done: the next one follows.
        startConnection(c, true);
        return;
    }
    if (!completedWell && reason != THTTPClient::kDoneStopped) {
        const bool lastAlternate =
            job_.AlternateURLs.isEmpty() || job_.AlternateIndex >= job_.AlternateURLs.size() - 1;
        if (lastAlternate) ++c.attempts;
    }
    const int allowed = CurrentSettings()->Attempts;
    if (allowed != 0 && c.attempts > allowed) {
        if (job_.StatusKind != JobStatus::kUserStopped &&
            job_.StatusKind != JobStatus::kErrorStopped)
            log(c.name(), 0, 79, QStringLiteral("No attempts left. Thread stopped."));
        c.noAttemptsLeft = true;
        closeConnection(c);
        return;
    }
    if (retry(c, reason)) return;
    const bool sectionFinished =
        status >= 0 && status < 300 && job_.flCanResume && c.sectionDone(job_.FileLength);
    if (sectionFinished) {
        emit job_.OnMapChanged(&job_);
        if (help(c)) return;
    }
    closeConnection(c);
}

bool SegmentController::followRedirect(TVTClient& c) {
    THTTPClient& w = c.worker();
    const auto target = RedirectTargetOf(w);
    if (!target) return false;
    if (++c.redirects > kMaxRedirects) {
        job_.ErrorText = job_.FName + QStringLiteral(": ") +
                         QStringLiteral("Too many redirects (%1).").arg(kMaxRedirects);
        return false;
    }
    if (!w.SetURL(*target)) return false;
    if (detailed()) detail(c.name(), QStringLiteral("Redirect. New URL: ") + w.URLRec().GetURL());
    w.IfRange = job_.flStarted ? validator_ : QString();
    setWorking(c, true);
    if (w.Start()) return true;
    setWorking(c, false);
    return false;
}

bool SegmentController::retry(TVTClient& c, int reason) {
    THTTPClient& w = c.worker();
    const int status = w.StatusCode();
    const bool noStatus = status == 0;
    const bool retryable = status == 400 || status == 502 || reason == THTTPClient::kDoneTimeOut ||
                           (reason == THTTPClient::kDoneError && noStatus) ||
                           (reason == THTTPClient::kDoneClosed && noStatus) ||
                           (reason != THTTPClient::kDoneStopped &&
                            reason != THTTPClient::kDoneSizeLimit && !w.Complete() && status < 300);
    if (!retryable || c.sectionDone(job_.FileLength)) return false;
    if (w.CertificateRefused()) {
        // Asking again cannot change the server's certificate.
        job_.ErrorText = job_.FName + QStringLiteral(": ") + w.FinalText();
        return false;
    }

    const auto settings = CurrentSettings();
    if (!job_.flCanResume && c.NextPos > 0) {
        // A whole-file answer cannot go on from the middle: the file starts over, when the
        // user allows that.
        if (settings->DoNotRestartFromBeginning) return false;
        startOver(c);
    }
    if (w.ProxyType == 1 && reason == THTTPClient::kDoneTimeOut && settings->ProxyRollback > 0) {
        const qint64 back = std::min<qint64>(settings->ProxyRollback, c.NextPos - c.Base);
        c.NextPos -= back;
        job_.BytesRead -= back;
        job_.RunBytes -= back;
        log(c.name(), 0, 0, QStringLiteral("ProxyRollback. RegetPos = %1").arg(c.NextPos));
    }
    int delay = settings->PauseBetweenReconnect * 1000;
    if (delay == 0 && status == 403) {
        log(c.name(), 0, 0, QStringLiteral("System time-out before reconnect."));
        delay = 30000;
    }
    log(c.name(), 0, 0, QStringLiteral("Attempt No %1").arg(c.attempts));
    if (c.NextPos == c.Base && !job_.AlternateURLs.isEmpty()) moveToNextAlternate(c);
    w.StartDelay = delay;
    startConnection(c, true);
    return true;
}

void SegmentController::startOver(TVTClient& c) {
    log(c.name(), 0, 0, QStringLiteral("Restart from beginning."));
    c.assign(0, -1);
    c.offset = 0;
    job_.BytesRead = 0;
    job_.AverageSpeed = -1;
    map_.Clear();
    // The next answer is a first answer again: it tells the size and whether ranges work.
    job_.flStarted = false;
    checkpoint();
}

bool SegmentController::moveToNextAlternate(TVTClient& c) {
    const qsizetype count = job_.AlternateURLs.size();
    if (count == 0) return false;
    job_.AlternateIndex = static_cast<int>((job_.AlternateIndex + 1) % count);
    log(c.name(), 0, 0,
        QStringLiteral("Selected alternate URL (%1 of %2): %3")
            .arg(job_.AlternateIndex + 1)
            .arg(count)
            .arg(job_.CurrentURL()));
    return true;
}

bool SegmentController::help(TVTClient& c) {
    const auto settings = CurrentSettings();
    if (singleConnection_ || job_.Threads < workingCount()) return false;
    detail(c.name(), QStringLiteral("Looking for thread to help..."));
    const qint64 size = job_.FileLength;
    const auto restReceived = [&](const TVTClient& other) {
        const qint64 end = other.sectionEnd(size);
        return other.NextPos > end || map_.Classify(other.NextPos - other.offset,
                                                    end - other.offset) == TMapClass::kReceived;
    };
    // An idle section first: one whose connection rests.
    for (auto& other : HTTPs) {
        if (other.get() == &c || other->working || restReceived(*other)) continue;
        // The sections change hands: the helper takes the rest, the resting connection the
        // helper's finished range.
        const qint64 base = other->Base;
        const qint64 end = other->sectionEnd(size);
        const qint64 next = other->NextPos;
        other->Base = c.Base;
        other->End = c.sectionEnd(size);
        other->NextPos = other->End + 1;
        c.Base = base;
        c.End = end;
        c.NextPos = next;
        c.offset = other->offset;
        if (settings->Attempts > 0) {
            const int left = std::max(0, settings->Attempts - c.attempts) +
                             std::max(0, settings->Attempts - other->attempts);
            c.attempts = std::max(1, settings->Attempts - left);
        }
        log(c.name(), 0, 0, other->name() + QStringLiteral(" job assigned."));
        startConnection(c, true);
        return true;
    }
    // Otherwise halve the largest rest of another section.
    TVTClient* donor = nullptr;
    qint64 largest = 0;
    for (auto& other : HTTPs) {
        if (other.get() == &c || restReceived(*other)) continue;
        const qint64 rest = other->sectionEnd(size) - other->NextPos;
        if (rest > largest) {
            largest = rest;
            donor = other.get();
        }
    }
    if (!donor || largest <= settings->MinHelpSize) {
        detail(c.name(), QStringLiteral("Nothing found."));
        return false;
    }
    // Each half goes to one connection only. The donor's running request is cut short only
    // when what that saves is worth more than the bytes already on their way to it.
    const qint64 donorEnd = donor->sectionEnd(size);
    const qint64 requestEnd = donor->requestEnd(size);
    qint64 split = donor->NextPos + (largest + 1) / 2;
    if (split <= requestEnd && requestEnd - split + 1 < kMinRequestCut) split = requestEnd + 1;
    if (donorEnd - split + 1 <= settings->MinHelpSize) {
        detail(c.name(), QStringLiteral("Nothing found."));
        return false;
    }
    donor->End = split - 1;
    if (donor->working && requestEnd >= split) donor->worker().SetRegetTo(split - 1);
    c.assign(split, donorEnd);
    c.offset = donor->offset;
    log(c.name(), 0, 0, QStringLiteral("Helping ") + donor->name());
    startConnection(c, true);
    return true;
}

void SegmentController::closeConnection(TVTClient& c) {
    setWorking(c, false);
    if (job_.HTTPWrk > 0 || stopping_) return;

    const int status = c.worker().StatusCode();
    if ((status == 404 || status == 400) && job_.BytesRead == 0 && job_.AlternateURLs.size() > 1 &&
        job_.AlternateIndex < job_.AlternateURLs.size() - 1) {
        moveToNextAlternate(c);
        startConnection(c, true);
        return;
    }
    if (status == 404) {
        job_.ErrorText = MessageFill(187).s(job_.FName).text();
    } else if (c.noAttemptsLeft) {
        job_.ErrorText = MessageFill(195).s(job_.FName).text();
    } else if (status >= 400 && job_.ErrorText.isEmpty()) {
        job_.ErrorText = HttpFailureText(job_, status);
    }
    job_.flStarted = false;
    if (job_.StatusKind != JobStatus::kUserStopped && job_.StatusKind != JobStatus::kErrorStopped)
        job_.StatusKind = JobStatus::kEnded;
    if (detailed()) detail(c.name(), QStringLiteral("Stop. Bytes read - %1").arg(job_.BytesRead));
    job_.Stop();
}

// --- Threads -------------------------------------------------------------------------------

void SegmentController::SetThreadsNumber(int n) {
    const auto settings = CurrentSettings();
    n = std::clamp(n, 1, TDClass::kMaxThreads);
    if (job_.FileLength > 0)
        n = static_cast<int>(std::min<qint64>(n, job_.FileLength / settings->MinHelpSize + 1));
    log(job_.NamePrefix() + QLatin1Char('0'), 3, 0,
        QStringLiteral("SetThreadsNumber. HTTPs.Count = %1, Threads = %2, Num = %3")
            .arg(HTTPs.size())
            .arg(job_.Threads)
            .arg(n));
    if (n == job_.Threads) return;
    if (n < workingCount()) {
        job_.Threads = n;
        // The last connections rest; their sections stay theirs until someone helps.
        for (auto it = HTTPs.rbegin(); it != HTTPs.rend() && workingCount() > n; ++it) {
            if (!(*it)->working) continue;
            log((*it)->name(), 0, 78, QStringLiteral("Aborted by user..."));
            abortConnection(**it, QStringLiteral("by user"));
        }
        return;
    }
    job_.Threads = n;
    if (!job_.flCanResume || singleConnection_) return;
    for (auto& c : HTTPs) {
        if (workingCount() >= n) return;
        if (c->working || c->sectionDone(job_.FileLength)) continue;
        startConnection(*c, true);
    }
    while (workingCount() < n) {
        TVTClient* c = newConnection();
        // A new connection starts where a section is halved, or not at all.
        c->assign(job_.FileLength, job_.FileLength - 1);
        if (!help(*c)) {
            log(c->name(), 0, 0, QStringLiteral("Cannot help. Destroying..."));
            dropWorker(*c, QStringLiteral("no section to help"));
            HTTPs.pop_back();
            break;
        }
    }
}

void SegmentController::RestartConnection(const QString& name) {
    for (auto& c : HTTPs) {
        if (c->name() != name) continue;
        log(name, 0, 78, QStringLiteral("Restarting by user..."));
        if (c->working) {
            // The end of the aborted transfer restarts it (onDone).
            c->restartRequested = true;
            abortConnection(*c, QStringLiteral("restart"));
        } else {
            startConnection(*c, true);
        }
        return;
    }
}

// --- Work file and index --------------------------------------------------------------------

void SegmentController::openWorkFile() {
    workFilePath_ = job_.WorkFilePath();
    DiskWriter::Listener listener;
    listener.drained = [this] { releaseHeld(); };
    listener.failed = [this](int error, const QString& text) { onWriteFailed(error, text); };
    listener.closed = [this] {
        channel_.reset();
        if (auto done = std::exchange(stopDone_, nullptr)) done();
    };
    channel_ = writer_->open(workFilePath_, listener);
}

void SegmentController::reserve() {
    if (!channel_) return;
    const bool known = job_.FileLength >= 0;
    writer_->reserve(channel_, known ? job_.FileLength : 0, known, map_);
}

void SegmentController::checkpoint(bool durable) {
    if (!channel_ || channel_->failed() || isStreamingProtocol(job_.Protocol)) return;
    DiskWriter::IndexRequest request = indexSnapshot();
    request.durable = durable;
    writer_->saveIndex(channel_, std::move(request));
    bytesAtLastCheckpoint_ = job_.BytesRead;
}

void SegmentController::onWriteFailed(int error, const QString& text) {
    if (job_.StatusKind == JobStatus::kErrorStopped) return;
    job_.ErrorText = Msg(67) + QStringLiteral(" '") + workFilePath_ + QStringLiteral("', ") +
                     text.trimmed() + QStringLiteral(" (Error %1)").arg(error);
    job_.StatusKind = JobStatus::kErrorStopped;
    job_.Stop();
}

DiskWriter::IndexRequest SegmentController::indexSnapshot() const {
    DiskWriter::IndexRequest request;
    TIndFile& index = request.file;
    constexpr QStringView kFile = TIndFile::kFileSection;
    JobIndex::writeJob(index, job_, std::max<qint64>(HTTPs.size(), job_.Threads));
    const double elapsed = oleNow() + job_.ElapsedTime - job_.LastStartTime;
    if (job_.LastStartTime >= 0 && elapsed > 0) index.WriteDate(kFile, u"ElapsedTime", elapsed);
    if (!validator_.isEmpty()) index.WriteText(kFile, u"Validator", validator_);
    // Each section from the first byte not yet handed to the writer: everything before it
    // is written before this index (the writer says what of it is on the disk).
    for (const auto& c : HTTPs)
        request.sections.push_back(
            {c->name(), c->Base, c->sectionEnd(job_.FileLength), c->offset, c->handedOver()});
    return request;
}

void SegmentController::loadSavedProgress() {
    if (job_.Completed) {
        markReceived(job_.FileLength);
        return;
    }
    if (isStreamingProtocol(job_.Protocol)) return;
    const JobIndex found = JobIndex::read(job_);
    map_.Clear();
    if (!found.found) return;
    if (found.belongsTo(job_)) {
        found.applyTo(job_, map_);
    } else {
        job_.BytesRead = 0;
        job_.FileLength = 0;
    }
}

void SegmentController::markReceived(qint64 length) {
    map_.Clear();
    map_.Add(length, 0);
    job_.BytesRead = length;
}

bool SegmentController::resumeFromIndex() {
    const JobIndex found = JobIndex::read(job_);
    if (!found.problem.isEmpty()) WriteProgramLog(found.problem);
    if (!found.canResume() || found.sections.sections.isEmpty() || !found.belongsTo(job_))
        return false;

    found.applyTo(job_, map_);
    validator_ = found.index.ReadText(TIndFile::kFileSection, u"Validator");
    job_.RunBytes = 0;
    resumedRun_ = true;
    singleConnection_ = false;
    const IndexSections& sections = found.sections;

    openWorkFile();
    reserve();
    checkpoint(true);
    int started = 0;
    for (const TaskSection& section : sections.sections) {
        TVTClient& c = *newConnection(section.name);
        c.assign(section.start, section.end);
        c.offset = section.offset;
        const bool start = started < job_.Threads;
        startConnection(c, start);
        if (start) ++started;
        if (stopping_) return true;
    }
    return true;
}

void SegmentController::tick() {
    releaseHeld();
    if (job_.BytesRead != bytesAtLastCheckpoint_) checkpoint();
    if (++ticks_ % kTicksPerSecond != 0) return;
    // The download's own limit may have been changed while it runs.
    jobLimit_.setLimit(job_.SpeedLimit);
    jobLimit_.settle(true);
    const qint64 elapsed = tickClock_.restart();
    speed_.sample(job_.BytesRead - bytesAtLastTick_, elapsed);
    bytesAtLastTick_ = job_.BytesRead;
}

}  // namespace vantrel
