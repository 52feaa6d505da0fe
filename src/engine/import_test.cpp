/*
 * Runs a one-request probe of the server for an imported file and turns the answer into a Result.
 * start reads the local size and asks for data from that position. onHeader classifies the first
 * answer that is not a redirect, while onDone follows redirects and retries failed connections.
 * Every ending path goes through finish, which undoes the job's test state once and emits
 * finished. After kResumable, makeResumable turns the local file into a work file whose embedded
 * index splits the missing bytes among the job's connections.
 */
#include "engine/import_test.h"

#include <fcntl.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/connection_setup.h"
#include "engine/download_job.h"
#include "engine/file_move.h"
#include "engine/index_file.h"
#include "engine/index_sections.h"
#include "engine/job_index.h"
#include "engine/segment_controller.h"
#include "engine/work_file_layout.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"
#include "protocols/http_client.h"
#include "protocols/http_response_header.h"
#include "protocols/redirect_target.h"

namespace vantrel {

namespace {

// The name that every log line of the test is filed under.
const QString kTestName = QStringLiteral("TEST0");

}  // namespace

ImportTest::ImportTest(TDClass& job, QObject* parent)
    : QObject(parent), job_(job), worker_(std::make_unique<THTTPClient>()) {}

// Detaches the worker's signals, so a worker that outlives the test no longer calls into it.
ImportTest::~ImportTest() {
    if (worker_) worker_->disconnect(this);
}

// Replaces the connection that start uses; it must come before start, because start connects to
// the worker it finds at that moment.
void ImportTest::setWorker(std::unique_ptr<THTTPClient> worker) {
    worker_ = std::move(worker);
}

void ImportTest::log(int kind, int code, const QString& text) {
    emit job_.OnLog(&job_, kTestName, 1, code, kind, text);
}

void ImportTest::start() {
    const QString path = job_.FFolder + job_.FName;
    localSize_ = QFileInfo(path).size();
    // An empty or missing file gives nothing to resume from. This path emits finished itself
    // instead of calling finish: HTTPWrk has not been raised and the status is not yet testing, so
    // finish's undoing, its Imported reset and its failure messages are all skipped.
    if (localSize_ <= 0) {
        log(0, 79,
            QStringLiteral("Can not open file ") + path + QStringLiteral(". Testing stopped."));
        job_.StatusKind = JobStatus::kErrorStopped;
        job_.ErrorText = MessageFill(166).s(job_.FName).text();
        done_ = true;
        emit finished(Result::kFailed);
        return;
    }
    job_.StatusKind = JobStatus::kTesting;
    // Counted down again in finish.
    ++job_.HTTPWrk;
    log(0, 0, Msg(41));

    THTTPClient& w = *worker_;
    connect(&w, &THTTPClient::OnHeader, this, &ImportTest::onHeader);
    connect(&w, &THTTPClient::OnDone, this, &ImportTest::onDone);
    // Progress reports stay out of the log; every other status text goes to it with its kind.
    connect(&w, &THTTPClient::OnStatus, this, [this](const QString& text, int, int kind) {
        if (kind != THTTPClient::kProgress) log(kind, 0, text);
    });
    if (!PrepareJobConnection(w, job_, *CurrentSettings())) {
        finish(Result::kFailed);
        return;
    }
    // The first byte the file lacks is at its size: asking from one further would take a
    // file one byte short for a complete one.
    w.SetRegetPos(localSize_);
    w.SetRegetTo(0);
    // Counts the connection just started; onDone compares this count with the Attempts setting.
    attempts_ = 1;
    if (!w.Start()) finish(Result::kFailed);
}

void ImportTest::stop() {
    if (done_) return;
    // Disconnected first so that whatever the stopped worker signals no longer reaches onHeader or
    // onDone; finish then reports kStopped.
    worker_->disconnect(this);
    worker_->Stop(QStringLiteral("stopped"));
    finish(Result::kStopped);
}

void ImportTest::onHeader() {
    THTTPClient& w = *worker_;
    const int status = w.StatusCode();
    // Redirects are left to onDone, which follows them once the connection ends.
    if (IsRedirectStatus(status)) return;
    // Only these answers speak of the file; an error page's length is not its size.
    if (status == 200 || status == 206 || status == 416) {
        const HttpResponseHeader& header = w.ResponseHeader();
        const auto range = header.contentRange();
        // With 206 the Content-Length counts only the bytes from the requested position, so the
        // local size is added: 1000 bytes held and a 500-byte answer give a FileLength of 1500. A
        // 416 answer's length describes its body, so for 416 only the Content-Range total is used.
        const std::optional<qint64> length = header.contentLength();
        if (range && range->total >= 0)
            job_.FileLength = range->total;
        else if (length && status != 416)
            job_.FileLength = *length + (status == 206 ? localSize_ : 0);
    }
    // Any other status, 416 included, means the file is complete only when the known length equals
    // the local size. For example, a 416 whose Content-Range total is 1000, against 1000 local
    // bytes, gives kComplete.
    Result result = Result::kFailed;
    if (status == 206)
        result = Result::kResumable;
    else if (status == 200)
        result = Result::kNoRanges;
    else if (job_.FileLength == localSize_)
        result = Result::kComplete;
    else
        job_.ErrorText = HttpFailureText(job_, status);
    // The answer is all the test wanted.
    w.disconnect(this);
    // Stop runs before finish sets done_, so the disconnect above is what keeps any OnDone that
    // Stop raises out of onDone.
    w.Stop(QStringLiteral("test done"));
    finish(result);
}

void ImportTest::onDone(int reason) {
    if (done_) return;
    THTTPClient& w = *worker_;
    const int status = w.StatusCode();
    // A redirect is followed up to kMaxRedirects times by restarting the same worker on the new
    // URL; redirects_ counts only redirect answers. When there is no target or the restart fails,
    // control falls through, and a 3xx status is not retried, so the test fails.
    if (IsRedirectStatus(status) && ++redirects_ <= kMaxRedirects) {
        const auto target = RedirectTargetOf(w);
        if (target && w.SetURL(*target) && w.Start()) return;
    }
    const int allowed = CurrentSettings()->Attempts;
    // Only a connection that got no status at all, or a success status whose transfer did not
    // complete, is tried again; a stop from the caller never is.
    const bool again =
        reason != THTTPClient::kDoneStopped && (status == 0 || (status < 300 && !w.Complete()));
    // Attempts 0 means no limit, and then attempts_ is not advanced. With Attempts 3, attempts_
    // goes from 1 to 2 and then 3 on two retries, and the third failure makes it 4, so three
    // connections are tried in all.
    if (!again || (allowed != 0 && ++attempts_ > allowed)) {
        log(0, 79, QStringLiteral("No attempts left. Test stopped."));
        finish(Result::kFailed);
        return;
    }
    log(0, 0, QStringLiteral("Attempt No %1").arg(attempts_));
    w.StartDelay = CurrentSettings()->PauseBetweenReconnect * 1000;
    if (!w.Start()) finish(Result::kFailed);
}

void ImportTest::finish(Result result) {
    // std::exchange makes finish run once: a second call, such as a late signal or stop after a
    // failure, returns here.
    if (std::exchange(done_, true)) return;
    // Clamped at 0, so the count never goes below zero.
    job_.HTTPWrk = std::max(0, job_.HTTPWrk - 1);
    job_.Imported = false;
    // Only the testing status is reset; any other status set in the meantime is kept.
    if (job_.StatusKind == JobStatus::kTesting) job_.StatusKind = JobStatus::kIdle;
    switch (result) {
        case Result::kFailed:
            log(0, 79, QStringLiteral("Checking for reget error."));
            log(54, 79, Msg(279));
            break;
        case Result::kStopped:
            log(0, 0, QStringLiteral("Test stopped."));
            log(54, 0, Msg(280));
            break;
        case Result::kComplete: {
            log(0, 0, QStringLiteral("File was completely downloaded."));
            log(54, 0, Msg(281));
            // The whole length counts as received and the job as completed.
            job_.controller().markReceived(job_.FileLength);
            job_.Completed = true;
            break;
        }
        case Result::kResumable:
        case Result::kNoRanges:
            break;
    }
    emit finished(result);
}

bool ImportTest::makeResumable() {
    const qint64 size = job_.FileLength;
    const qint64 have = localSize_;
    // Only a file shorter than the server's length has anything left to fetch.
    if (size <= have) return false;
    const qint64 remaining = size - have;
    // Connections are capped so that each gets at least MinHelpSize bytes, and the count is kept
    // between 1 and kMaxThreads. With 10 MiB left, MinHelpSize 4 MiB and 5 threads, min(5, 2)
    // gives 2 connections.
    job_.Threads = static_cast<int>(std::clamp<qint64>(
        std::min<qint64>(job_.Threads, remaining / CurrentSettings()->MinHelpSize), 1,
        TDClass::kMaxThreads));
    // The step is rounded up so that Threads steps cover the rest: 9 bytes left over 4 connections
    // give steps of 3.
    const qint64 step = (remaining + job_.Threads - 1) / job_.Threads;
    job_.BytesRead = have;
    job_.BlockSize = step / 1024 + 1;
    job_.flCanResume = true;
    job_.ResumeSupport = 1;

    TIndFile index;
    // One section per connection, side by side: no byte in two of them. Rounding the step up
    // may leave fewer sections than connections.
    const qint64 sections = (remaining + step - 1) / step;
    JobIndex::writeJob(index, job_, sections);
    // Sections are consecutive work-file ranges with offset 0, and the last is cut at the file's
    // end. Holding 1000 of 1009 bytes with a step of 3 gives 1000–1002, 1003–1005 and 1006–1008.
    for (qint64 k = 0; k < sections; ++k) {
        const qint64 start = have + k * step;
        writeTaskSection(index, {job_.NamePrefix() + QString::number(k), start,
                                 std::min(start + step - 1, size - 1), 0});
    }

    const QString work = job_.WorkFilePath();
    QString error;
    // The file is moved first, so that the index can then be written into it at the work path,
    // opened there as an existing file.
    if (!moveFile(job_.FFolder + job_.FName, work, true, &error)) {
        job_.ErrorText = Msg(42) + QLatin1Char(' ') + work + QStringLiteral(" - error ") + error;
        return false;
    }
    const QByteArray area =
        WorkFileLayout::encodeIndexArea(index.EmbeddedText(), size, WorkFileLayout::kAreaStep);
    const RegularFile opened = openRegularFile(work, O_WRONLY, Creation::kExisting);
    const UniqueFd fd(opened.fd);
    QString reason = opened.reason;
    // The encoded index area is written at offset size, just past the file's last byte. reason
    // starts as whatever the open reported, and a failed write replaces it with errno's text.
    if (fd.valid() && !writeAllAt(fd.get(), area.constData(), area.size(), size))
        reason = systemErrorText(errno);
    if (!reason.isEmpty()) {
        job_.ErrorText = Msg(68) + QLatin1Char(' ') + work + QStringLiteral(", ") + reason;
        return false;
    }
    // The local bytes are counted as received only after the index is stored.
    job_.controller().markReceived(have);
    return true;
}

}  // namespace vantrel
