/*
 * Fetches byte ranges of a job's remote file for the archive preview, over one HTTP worker at a
 * time. fetch(), learnSize() and stream() all go through start(), which resets the per-request
 * counters and calls begin(). begin() builds a fresh worker set up like the job's own connections
 * and wires its header, data and done signals to onHeader(), onData() and onDone(). A new request
 * replaces the worker of the one before.
 */
#include "archive/archive_range_fetch.h"

#include <QPointer>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/connection_setup.h"
#include "engine/download_job.h"
#include "protocols/http_client.h"
#include "protocols/redirect_target.h"

namespace vantrel {

ArchiveRangeFetch::ArchiveRangeFetch(TDClass& job, WorkerFactory factory, QObject* parent)
    : QObject(parent), job_(job), factory_(std::move(factory)) {
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &ArchiveRangeFetch::begin);
}

ArchiveRangeFetch::~ArchiveRangeFetch() {
    dropWorker();
}

void ArchiveRangeFetch::fetch(ByteRange range) {
    start(Mode::kBytes, range);
}

void ArchiveRangeFetch::learnSize(qint64 position) {
    start(Mode::kSize, {position, 0});
}

void ArchiveRangeFetch::stream(ByteRange range) {
    start(Mode::kStream, range);
}

void ArchiveRangeFetch::start(Mode mode, ByteRange range) {
    mode_ = mode;
    range_ = range;
    // With the size known the range is cut at the end of the file: size 1000 and range {900, 200}
    // give length 100, and {1200, 50} gives 0.
    if (mode != Mode::kSize && remoteSize_ >= 0)
        range_.length = std::clamp<qint64>(remoteSize_ - range.position, 0, range.length);
    // Attempts and redirects count per request, but redirectedTo_ is kept, so later requests go
    // straight to where the last redirect led.
    attempts_ = 0;
    redirects_ = 0;
    // The empty answer is queued so that arrived() reaches the caller only after fetch() or
    // stream() has returned, as a real answer would.
    if (mode != Mode::kSize && range_.length <= 0) {
        // Nothing to ask for: the range lies past the end of the file.
        QMetaObject::invokeMethod(
            this, [this] { emit arrived({}, range_.position); }, Qt::QueuedConnection);
        return;
    }
    begin();
}

void ArchiveRangeFetch::stop() {
    pause_.stop();
    dropWorker();
}

void ArchiveRangeFetch::dropWorker() {
    if (!worker_) return;
    // Disconnecting first keeps the stopped worker from calling back into this object.
    worker_->disconnect(this);
    worker_->Stop(QStringLiteral("preview"));
    // The worker may be inside one of its signals: it goes once the event loop is free.
    worker_.release()->deleteLater();
}

void ArchiveRangeFetch::begin() {
    dropWorker();
    buffer_.clear();
    failedAnswer_ = false;
    // Every request, retries and redirects included, gets a new worker; the factory lets another
    // client be used in its place.
    worker_ = factory_ ? factory_() : std::make_unique<THTTPClient>();
    THTTPClient& w = *worker_;
    if (!PrepareJobConnection(w, job_, *CurrentSettings())) {
        emit failed(job_.ErrorText, false);
        return;
    }
    if (!redirectedTo_.isEmpty() && !w.SetURL(redirectedTo_)) {
        emit failed(job_.FName + QStringLiteral(": ") + redirectedTo_, false);
        return;
    }
    // Ranges are asked even from byte 0: an answer without one means no resume.
    w.RangeFromZero = true;
    w.SetRegetPos(range_.position);
    // The last byte asked is inclusive: position 100 and length 50 ask up to byte 149. Zero leaves
    // the end open for the size probe.
    w.SetRegetTo(mode_ == Mode::kSize || range_.length == 0 ? 0 : range_.end() - 1);
    connect(&w, &THTTPClient::OnHeader, this, &ArchiveRangeFetch::onHeader);
    connect(&w, &THTTPClient::OnData, this, &ArchiveRangeFetch::onData);
    connect(&w, &THTTPClient::OnDone, this, &ArchiveRangeFetch::onDone);
    connect(&w, &THTTPClient::OnStatus, this, [this](const QString& text, int, int kind) {
        if (kind != THTTPClient::kProgress) emit log(text, kind);
    });
    ++requests_;
    if (!w.Start()) emit failed(job_.FName + QStringLiteral(": ") + w.GetURL(), false);
}

void ArchiveRangeFetch::onHeader() {
    THTTPClient& w = *worker_;
    const int status = w.StatusCode();
    // A redirect or error status is only marked here; onDone() reports it once the transfer ends.
    if (IsRedirectStatus(status) || status >= 400) {
        failedAnswer_ = true;
        return;
    }
    const HttpResponseHeader& header = w.ResponseHeader();
    const auto range = header.contentRange();
    // A 206 counts only when its Content-Range starts where this request asked, and a 200 only for
    // a range from 0. Any other answer, such as a 200 to a range from byte 100, is refused.
    if (status == 206 && range && range->first == range_.position) {
        if (range->total >= 0) remoteSize_ = range->total;
    } else if (status == 200 && range_.position == 0) {
        // A whole file answers a range from 0 just as well.
        if (const auto length = header.contentLength()) remoteSize_ = *length;
    } else {
        failedAnswer_ = true;
        return;
    }
    // For the size probe the header is enough: the worker goes before any body arrives, so
    // onDone() never runs for it.
    if (mode_ == Mode::kSize) {
        const qint64 size = remoteSize_;
        dropWorker();
        if (size >= 0)
            emit sized(size);
        else
            emit failed(QStringLiteral("Reget is not supported. Preview is not possible."), false);
    }
}

void ArchiveRangeFetch::onData(const char* data, qint64 length) {
    if (failedAnswer_) return;
    // Bytes beyond the range are dropped: with length 100 and 90 already held, a block of 30 keeps
    // 10.
    const qint64 room = range_.length - buffer_.size();
    if (length > room) {
        if (mode_ == Mode::kBytes) emit log(QStringLiteral("Too many bytes received."), 3);
        length = room;
    }
    if (mode_ == Mode::kStream) {
        const qint64 at = range_.position + buffer_.size();
        buffer_.resize(buffer_.size() + length);  // only counted: the reader keeps what it needs
        // A receiver may stop() or delete this fetch from inside received(); the guard and the
        // worker check end the handling then.
        QPointer<ArchiveRangeFetch> alive(this);
        emit received(data, length, at);
        if (!alive || !worker_) return;
    } else {
        buffer_.append(data, length);
    }
    if (buffer_.size() >= range_.length) {
        // Everything asked has come: the rest of the transfer is not waited for.
        dropWorker();
        emit arrived(mode_ == Mode::kStream ? QByteArray() : buffer_, range_.position);
    }
}

void ArchiveRangeFetch::onDone(int code) {
    THTTPClient& w = *worker_;
    const int status = w.StatusCode();
    if (IsRedirectStatus(status)) {
        const auto target = RedirectTargetOf(w);
        if (target && ++redirects_ <= kMaxRedirects) {
            redirectedTo_ = *target;
            emit log(QStringLiteral("Redirect. New URL: ") + *target, 3);
            begin();
            return;
        }
        dropWorker();
        emit failed(MessageFill(256).s(job_.FName).text(), false);
        return;
    }
    if (failedAnswer_) {
        dropWorker();
        if (status >= 400)
            emit failed(status == 404 ? Msg(255) : MessageFill(256).s(job_.FName).text(),
                        status == 404);
        else
            emit failed(QStringLiteral("Resume is not supported. Cannot preview."), false);
        return;
    }
    // Only a final or closed ending counts as complete; any other ending is retried while attempts
    // last.
    const bool clean = code == THTTPClient::kDoneFinal || code == THTTPClient::kDoneClosed;
    if (!clean && retry()) return;
    dropWorker();
    if (mode_ == Mode::kSize) {
        emit failed(QStringLiteral("Reget is not supported. Preview is not possible."), false);
        return;
    }
    if (!clean) {
        emit failed(QStringLiteral("No attempts left. Test stopped."), false);
        return;
    }
    emit arrived(mode_ == Mode::kStream ? QByteArray() : buffer_, range_.position);
}

bool ArchiveRangeFetch::retry() {
    const auto settings = CurrentSettings();
    // Attempts 0 means no limit; with 3, the fourth failed transfer in a row gives up.
    if (settings->Attempts != 0 && ++attempts_ > settings->Attempts) return false;
    emit log(QStringLiteral("Attempt No %1").arg(attempts_), 0);
    dropWorker();
    pause_.start(settings->PauseBetweenReconnect * 1000);
    return true;
}

}  // namespace vantrel
