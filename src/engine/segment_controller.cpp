#include "engine/segment_controller.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <limits>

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
// ... and after this much data, whichever comes first. (Pieces written in between are recorded
// behind the index as they are written.)
constexpr qint64 kCheckpointBytes = 32 * 1024 * 1024;
// Received bytes wait at most this long in a connection's piece before they go to the disk.
constexpr qint64 kMaxBufferAgeMs = 20;
// The end of the download: rates are taken over this much time, a connection without data
// for kSilentMs is taken over by a race, and no section of less than kTailFloor bytes, or
// that ends within kMinTakeoverSeconds, is taken over at all.
constexpr qint64 kRateIntervalMs = 200;
constexpr qint64 kSilentMs = 2500;
constexpr qint64 kTailFloor = 256 * 1024;
constexpr double kMinTakeoverSeconds = 1.0;
// A taken-over connection keeps at least what it fetches while its helper connects.
constexpr double kHelperStartSeconds = 0.5;
// A rest too small to halve is raced by a helper this many times faster than its connection.
constexpr double kFarSlower = 8;

QString text(const QByteArray& value) {
    return QString::fromLatin1(value);
}

}  // namespace

SegmentController::SegmentController(TDClass& job, QObject* parent)
    : QObject(parent),
      job_(job),
      writer_(&DiskWriter::shared()),
      factory_([] { return std::make_unique<THTTPClient>(); }),
      clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {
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
    // A run that received nothing leaves nothing: its reservation is given back.
    const bool nothingReceived = !complete && job_.BytesRead == 0 && map_.isEmpty();
    HTTPs.clear();
    held_.clear();
    job_.HTTPWrk = 0;
    if (!channel_) {
        done();
        return;
    }
    stopDone_ = std::move(done);
    writer_->close(channel_, nothingReceived);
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
    c.streamPos = c.NextPos;
    c.lastDataMs = clock_();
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
            if (settings->OverwriteMode == 2 && job_.NameTaken(name)) {
                name = UniqueFreeName(job_.FFolder, name, job_.WorkFileExtension);
                log(c.name(), 54, 0, Msg(282));
            }
            job_.FName = name;
        }
        job_.flNameChanged = true;
    }
    // A file of that name, finished or not, is never touched under OverwriteMode 3: the
    // download stops at its first answer, before anything is fetched.
    if (!channel_ && job_.BytesRead == 0 && !resumedRun_ && settings->OverwriteMode == 3 &&
        job_.NameTaken(job_.FName)) {
        job_.ErrorText = job_.FName + QStringLiteral(": ") + withLineBreaks(Msg(192));
        job_.StatusKind = JobStatus::kErrorStopped;
        job_.Stop();
        return;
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
    answering.racing = nullptr;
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
    c.lastDataMs = clock_();
    c.rateBytes += length;
    const qint64 position = c.streamPos;
    c.streamPos += length;
    if (c.racing) {
        // Up to the other's front the bytes are its own; the first byte beyond wins.
        if (position + length <= c.racing->NextPos) return;
        winRace(c, *c.racing);
        if (stopping_) return;
    }
    if (position < c.NextPos) {
        // Handed over already, by the connection this one overtook.
        const qint64 skip = std::min(length, c.NextPos - position);
        data += skip;
        length -= skip;
        if (length == 0) return;
    }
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
    if (c.buffered() == 0) c.bufferedSinceMs = c.lastDataMs;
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
    // A piece goes to the disk when it is full, or when its first byte has waited long
    // enough: a crash of the program loses only what has not reached the file.
    if (piece->room() == 0 || c.lastDataMs - c.bufferedSinceMs >= kMaxBufferAgeMs) flush(c);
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
    if (c.racing) {
        // The race ended before this connection delivered a byte of its own.
        endRace(c);
    } else if (TVTClient* racer = racerOf(c)) {
        // A section done ends its race; one given up goes to its racer, whatever it had.
        if (c.sectionDone(job_.FileLength))
            endRace(*racer);
        else
            winRace(*racer, c);
        // The racer's end may have ended the run.
        if (stopping_ || !job_.Running()) return;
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
        if (other.get() == &c || other->working || other->racing || restReceived(*other)) continue;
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
        c.rate = other->rate;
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
        if (other.get() == &c || other->racing || racerOf(*other) || restReceived(*other)) continue;
        const qint64 rest = other->sectionEnd(size) - other->NextPos;
        if (rest > largest) {
            largest = rest;
            donor = other.get();
        }
    }
    if (!donor || largest <= settings->MinHelpSize) {
        detail(c.name(), QStringLiteral("Nothing found."));
        return takeOverTail(c);
    }
    // Each half goes to one connection only. The donor's running request is cut short only
    // when what that saves is worth more than the bytes already on their way to it.
    const qint64 donorEnd = donor->sectionEnd(size);
    const qint64 requestEnd = donor->requestEnd(size);
    qint64 split = donor->NextPos + (largest + 1) / 2;
    if (split <= requestEnd && requestEnd - split + 1 < kMinRequestCut) split = requestEnd + 1;
    if (donorEnd - split + 1 <= settings->MinHelpSize) {
        detail(c.name(), QStringLiteral("Nothing found."));
        return takeOverTail(c);
    }
    donor->End = split - 1;
    if (donor->working && requestEnd >= split) donor->worker().SetRegetTo(split - 1);
    c.assign(split, donorEnd);
    c.offset = donor->offset;
    c.rate = donor->rate;  // the same part of the file: the same pace, until it has its own
    log(c.name(), 0, 0, QStringLiteral("Helping ") + donor->name());
    startConnection(c, true);
    return true;
}

// --- The end of the download ---------------------------------------------------------------

bool SegmentController::silent(const TVTClient& c) const {
    return clock_() - c.lastDataMs >= kSilentMs;
}

TVTClient* SegmentController::racerOf(const TVTClient& owner) const {
    for (const auto& c : HTTPs)
        if (c->racing == &owner) return c.get();
    return nullptr;
}

TVTClient* SegmentController::slowestToTakeOver(const TVTClient* helper) const {
    const qint64 size = job_.FileLength;
    TVTClient* slowest = nullptr;
    double latest = 0;
    for (const auto& c : HTTPs) {
        TVTClient& other = *c;
        // A connection held back for the disk is not slow; one at byte 0 has no front that
        // could be handed over.
        if (&other == helper || !other.working || other.racing || racerOf(other) ||
            other.NextPos == 0 || other.worker().Suspend())
            continue;
        // A silent connection is raced for whatever it has left.
        const qint64 rest = other.sectionEnd(size) - other.NextPos + 1;
        const bool quiet = silent(other);
        if (rest <= 0 || (!quiet && (rest < kTailFloor || other.rate <= 0))) continue;
        const double finish = quiet ? std::numeric_limits<double>::infinity() : rest / other.rate;
        if (finish >= kMinTakeoverSeconds && finish > latest) {
            latest = finish;
            slowest = &other;
        }
    }
    return slowest;
}

bool SegmentController::takeOverTail(TVTClient& helper) {
    if (!job_.flCanResume || singleConnection_ || job_.FileLength <= 0) return false;
    TVTClient* slowest = slowestToTakeOver(&helper);
    if (!slowest) return false;
    if (silent(*slowest)) {
        startRace(helper, *slowest);
        return true;
    }
    // The rest is halved: the helper is taken to go at the same pace (the server's pace for
    // that part of the file) until it has a pace of its own, and the slow one keeps at least
    // what it fetches while its helper connects. A rest too small to halve is raced when the
    // helper has shown a far better pace than the slow one: the slowness was that
    // connection's own.
    const double theirs = slowest->rate;
    const qint64 size = job_.FileLength;
    const qint64 end = slowest->sectionEnd(size);
    const qint64 rest = end - slowest->NextPos + 1;
    const qint64 keep = std::max<qint64>((rest + 1) / 2, qint64(theirs * kHelperStartSeconds));
    if (rest - keep < kTailFloor / 2) {
        if (helper.rate <= theirs * kFarSlower) return false;
        startRace(helper, *slowest);
        return true;
    }
    const qint64 split = slowest->NextPos + keep;
    slowest->End = split - 1;
    if (slowest->requestEnd(size) >= split) slowest->worker().SetRegetTo(split - 1);
    helper.assign(split, end);
    helper.offset = slowest->offset;
    helper.rate = theirs;
    log(helper.name(), 0, 0,
        QStringLiteral("Taking over the end of %1 from %2 (%3 KiB/s).")
            .arg(slowest->name())
            .arg(split)
            .arg(qRound64(theirs / 1024)));
    startConnection(helper, true);
    return true;
}

void SegmentController::startRace(TVTClient& racer, TVTClient& owner) {
    racer.assign(owner.NextPos, owner.sectionEnd(job_.FileLength));
    racer.offset = owner.offset;
    racer.racing = &owner;
    log(racer.name(), 0, 0,
        QStringLiteral("Racing %1 from %2 (%3 KiB/s, nothing for %4 ms).")
            .arg(owner.name())
            .arg(owner.NextPos)
            .arg(qRound64(owner.rate / 1024))
            .arg(clock_() - owner.lastDataMs));
    startConnection(racer, true);
}

void SegmentController::winRace(TVTClient& racer, TVTClient& owner) {
    flush(owner);
    const qint64 front = owner.NextPos;
    const qint64 end = owner.sectionEnd(job_.FileLength);
    owner.End = front - 1;
    racer.racing = nullptr;
    racer.Base = front;
    racer.NextPos = front;
    racer.reportedPos = front;
    racer.End = end;
    log(racer.name(), 0, 0,
        QStringLiteral("Took over from %1 at %2.").arg(owner.name()).arg(front));
    abortConnection(owner, QStringLiteral("overtaken"));
}

void SegmentController::endRace(TVTClient& racer) {
    racer.racing = nullptr;
    // It holds nothing (a race never starts at byte 0).
    racer.End = racer.NextPos - 1;
    abortConnection(racer, QStringLiteral("the section is complete"));
}

void SegmentController::paceTick() {
    const qint64 now = clock_();
    if (lastPaceMs_ < 0) lastPaceMs_ = now;
    if (const qint64 elapsed = now - lastPaceMs_; elapsed >= kRateIntervalMs) {
        for (auto& c : HTTPs) {
            if (!c->working) continue;  // a resting connection keeps the pace it had
            const double sample = double(c->rateBytes) * 1000 / double(elapsed);
            c->rate = c->rate > 0 ? (c->rate + sample) / 2 : sample;
            c->rateBytes = 0;
        }
        lastPaceMs_ = now;
    }
    if (!job_.flStarted || stopping_ || workingCount() >= job_.Threads ||
        !slowestToTakeOver(nullptr))
        return;
    // A connection is free for it: one that rests, else a new one.
    TVTClient* helper = nullptr;
    for (auto& c : HTTPs)
        if (!c->working && !c->racing && c->sectionDone(job_.FileLength)) helper = c.get();
    const bool made = helper == nullptr;
    if (made) {
        helper = newConnection();
        helper->assign(job_.FileLength, job_.FileLength - 1);
    }
    if (!takeOverTail(*helper) && made) {
        dropWorker(*helper, QStringLiteral("nothing to take over"));
        HTTPs.pop_back();
    }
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
    // A fresh download under OverwriteMode 2 claims its name by creating its work file, in
    // the same step as it finds the name free.
    if (CurrentSettings()->OverwriteMode == 2 && job_.BytesRead == 0 && !resumedRun_) {
        const QString name = ClaimUniqueFreeName(job_.FFolder, job_.FName, job_.WorkFileExtension);
        if (name != job_.FName) {
            job_.FName = name;
            job_.flNameChanged = true;
            log(job_.NamePrefix() + QLatin1Char('0'), 54, 0, Msg(282));
        }
    }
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
    // Every section's number is below the count, also after connections were dropped.
    JobIndex::writeJob(
        index, job_, std::max<qint64>({qint64(HTTPs.size()), job_.Threads, nextConnectionNumber_}));
    const double elapsed = oleNow() + job_.ElapsedTime - job_.LastStartTime;
    if (job_.LastStartTime >= 0 && elapsed > 0) index.WriteDate(kFile, u"ElapsedTime", elapsed);
    if (!validator_.isEmpty()) index.WriteText(kFile, u"Validator", validator_);
    // Each section from the first byte not yet handed to the writer: everything before it
    // is written before this index (the writer says what of it is on the disk).
    for (const auto& c : HTTPs)
        if (!c->racing)  // a racer holds no section of its own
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
    if (!found.problem.isEmpty()) WriteProgramLog(found.problem);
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
    if (!found.problem.isEmpty()) {
        // Starting over costs the user time: they are told why.
        const QString text = QStringLiteral("The saved state of the download cannot be used (") +
                             found.problem + QStringLiteral("); it starts over.");
        WriteProgramLog(text);
        log(job_.NamePrefix() + QLatin1Char('0'), 54, 79, text);
    }
    if (!found.canResume() || found.sections.sections.isEmpty() || !found.belongsTo(job_))
        return false;

    found.applyTo(job_, map_);
    validator_ = found.index.ReadText(TIndFile::kFileSection, u"Validator");
    job_.RunBytes = 0;
    resumedRun_ = true;
    singleConnection_ = false;
    const IndexSections& sections = found.sections;

    openWorkFile();
    std::vector<TVTClient*> connections;
    for (const TaskSection& section : sections.sections) {
        TVTClient& c = *newConnection(section.name);
        c.assign(section.start, section.end);
        c.offset = section.offset;
        connections.push_back(&c);
    }
    // The first index of the run holds every section: one written before them would claim
    // the whole file received, and a kill before the next checkpoint would lose it all.
    reserve();
    checkpoint(true);
    int started = 0;
    for (TVTClient* c : connections) {
        const bool start = started < job_.Threads;
        startConnection(*c, start);
        if (start) ++started;
        if (stopping_) return true;
    }
    return true;
}

void SegmentController::tick() {
    releaseHeld();
    const qint64 now = clock_();
    for (auto& c : HTTPs)
        if (c->buffered() > 0 && now - c->bufferedSinceMs >= kMaxBufferAgeMs) flush(*c);
    paceTick();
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
