/*
 * Performs one update check through a single HTTP worker and reports the result through finished.
 * Start validates the address, configures a fresh worker from the current settings and connects
 * its signals. onHeader sizes the buffer, onData collects the body up to kAnswerLimit, and onDone
 * releases the worker and turns the status code and body into a Result. Failures before the
 * transfer starts go through finishLater, so finished is never emitted from inside Start.
 */
#include "report/update_check.h"

#include <QTimer>
#include <QUrl>

#include "common/program_log.h"
#include "common/settings_record.h"
#include "protocols/http_client.h"
#include "protocols/http_request.h"
#include "report/update_answer.h"

namespace vantrel {

TCheckUpdate::TCheckUpdate(int currentBuild, WorkerFactory factory, QObject* parent)
    : QObject(parent), currentBuild_(currentBuild), factory_(std::move(factory)) {
    // Registered so that Result can be carried by queued signal connections.
    qRegisterMetaType<Result>();
    if (!factory_) factory_ = [] { return std::make_unique<THTTPClient>(); };
}

TCheckUpdate::~TCheckUpdate() = default;

bool TCheckUpdate::isHttps(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

void TCheckUpdate::Start(const QString& address) {
    if (!isHttps(address)) {
        // The answer decides what the program offers to open: only a verified server may give it.
        finishLater({Outcome::Failed,
                     {},
                     {},
                     QStringLiteral("refused: the update address is not an https:// address: ") +
                         maskAddressPasswords(address)});
        return;
    }
    const auto settings = CurrentSettings();
    worker_ = factory_();
    THTTPClient& worker = *worker_;
    // Everything that could carry over from another request is cleared: conditional date, referer,
    // size limit and login.
    worker.IfModifiedSince.clear();
    worker.Referer.clear();
    worker.SizeLimit = 0;
    worker.SetUserName({});
    worker.SetPassword({});
    worker.UserAgent = settings->UserAgent;
    worker.ProxyType = settings->HTTPUseProxy;
    worker.ProxyHost = settings->HTTPProxAddr;
    bool numeric = false;
    worker.ProxyPort = settings->HTTPProxPort.toInt(&numeric);
    // A proxy port setting that is not a number gives port 80.
    if (!numeric) worker.ProxyPort = 80;
    // The setting is multiplied by 1000, so 30 becomes 30000.
    worker.TimeOut = settings->HTTPTimeOut * 1000;
    connect(&worker, &THTTPClient::OnHeader, this, &TCheckUpdate::onHeader);
    connect(&worker, &THTTPClient::OnData, this, &TCheckUpdate::onData);
    connect(&worker, &THTTPClient::OnDone, this, &TCheckUpdate::onDone);
    connect(&worker, &THTTPClient::OnStatus, this, [this](const QString& text, int, int kind) {
        // Protocol text is skipped. The last other text is kept to explain an empty answer in
        // onDone.
        if (kind == THTTPClient::kProtocolText) return;
        lastStatus_ = text;
        emit status(text);
    });
    QString error;
    if (!worker.SetURL(address, &error) || !worker.Start()) {
        // Destroying the worker also disconnects it, so none of its signals reaches the handlers
        // afterwards.
        worker_.reset();
        finishLater({Outcome::Failed,
                     {},
                     {},
                     QStringLiteral("the request could not be started: ") + error});
    }
}

void TCheckUpdate::Cancel() {
    if (worker_ && worker_->Busy()) worker_->Stop(QString());
}

void TCheckUpdate::onHeader() {
    // The announced length sizes the buffer, never beyond the limit.
    const qint64 announced = worker_->Remaining();
    // For example, an announced 2000 bytes reserves 2000, an announced 1 MiB reserves 64 KiB, and
    // an unknown or zero length reserves 10000.
    const qint64 capacity = announced > 0 && announced != THTTPClient::kUnknown
                                ? std::min(announced, kAnswerLimit)
                                : kUnknownLengthCapacity;
    answer_.clear();
    answer_.reserve(capacity);
}

void TCheckUpdate::onData(const char* data, qint64 length) {
    if (tooLong_) return;
    // The check counts what is already held: 65000 bytes held plus a 600-byte chunk exceeds 65536,
    // so the transfer is stopped and the chunk is dropped.
    if (answer_.size() + length > kAnswerLimit) {
        tooLong_ = true;
        worker_->Stop(QString());
        return;
    }
    answer_.append(data, length);
}

void TCheckUpdate::onDone() {
    // The status is read first because worker_ is null after the release below.
    const int status = worker_->StatusCode();
    // The worker is released from inside its own last signal: later, when it has returned.
    worker_.release()->deleteLater();
    Result result;
    if (tooLong_) {
        result.why = QStringLiteral("the answer is longer than 64 KiB");
    } else if (answer_.isEmpty()) {
        // For an empty body, a status of 300 or more is reported as the code (for example 404);
        // below that, the last progress text is given as the reason.
        result.why = status >= 300 ? QStringLiteral("the server answered %1").arg(status)
                                   : QStringLiteral("no answer (%1)").arg(lastStatus_);
    } else {
        // The page's scheme is only checked for a newer build, because only that outcome passes
        // the URL on.
        const UpdateAnswer answer = UpdateAnswer::parse(answer_);
        if (!answer.hasBuild) {
            result.why = QStringLiteral("the answer names no build");
        } else if (answer.newerThan(currentBuild_) && !isHttps(answer.url)) {
            // The page is opened with the desktop's default action: file:, smb: or a
            // .desktop file would run a program.
            result.why = QStringLiteral("build %1 is offered at a page that is not https://: %2")
                             .arg(answer.build)
                             .arg(answer.url);
        } else if (answer.newerThan(currentBuild_)) {
            result = {Outcome::Newer, answer.version, answer.url,
                      QStringLiteral("build %1 (%2) is newer than build %3")
                          .arg(answer.build)
                          .arg(answer.version)
                          .arg(currentBuild_)};
        } else {
            result = {Outcome::Current,
                      {},
                      {},
                      QStringLiteral("build %1 is the newest (the server offers build %2)")
                          .arg(currentBuild_)
                          .arg(answer.build)};
        }
    }
    emit finished(result);
}

void TCheckUpdate::finishLater(Result result) {
    // The signal is delivered through a zero-length timer, after Start has returned. Because this
    // object is the timer's context, the call is dropped if the check is deleted first.
    QTimer::singleShot(0, this, [this, result] { emit finished(result); });
}

}  // namespace vantrel
