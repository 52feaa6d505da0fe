#include "shell/worker_ftp_listing.h"

#include "common/settings_record.h"
#include "engine/connection_setup.h"
#include "protocols/http_client.h"

namespace vantrel {

WorkerFtpListing::WorkerFtpListing() : worker_(std::make_unique<THTTPClient>()) {
    QObject::connect(worker_.get(), &THTTPClient::OnStatus, worker_.get(),
                     [this](const QString& text, int, int kind) {
                         if (kind != THTTPClient::kProtocolText && handlers_.status)
                             handlers_.status(text);
                     });
    QObject::connect(worker_.get(), &THTTPClient::OnHeader, worker_.get(), [this] {
        if (handlers_.header) handlers_.header(QString::fromLatin1(worker_->Header()));
    });
    QObject::connect(worker_.get(), &THTTPClient::OnData, worker_.get(),
                     [this](const char* data, qint64 length) {
                         if (handlers_.data) handlers_.data(QByteArray(data, length));
                     });
    QObject::connect(worker_.get(), &THTTPClient::OnDone, worker_.get(),
                     [this](int code) { done(code); });
}

WorkerFtpListing::~WorkerFtpListing() {
    // The browser that set the handlers may be gone already: a worker that reports its end
    // while it is destroyed must reach nobody.
    worker_->disconnect();
}

void WorkerFtpListing::setHandlers(Handlers handlers) {
    handlers_ = std::move(handlers);
}

bool WorkerFtpListing::start(const QString& address, const QString& user, const QString& password) {
    if (worker_->Busy() || !worker_->SetURL(address)) return false;
    worker_->SetUserName(user);
    worker_->SetPassword(password);
    ConfigureConnection(*worker_, *CurrentSettings());
    return worker_->Start();
}

void WorkerFtpListing::stop() {
    if (worker_->Busy()) worker_->Stop(QString());
}

bool WorkerFtpListing::busy() const {
    return worker_->Busy();
}

// The browser's reasons: 1 done, 2 time-out, 3 stopped, 4 failed. A refusal the server gave
// (a log-on refused, a missing folder) arrives as a complete answer of an error status.
void WorkerFtpListing::done(int code) {
    int reason = 4;
    switch (code) {
        case THTTPClient::kDoneFinal:
        case THTTPClient::kDoneClosed:
            reason = worker_->StatusCode() >= 400 ? 4 : 1;
            break;
        case THTTPClient::kDoneTimeOut:
            reason = 2;
            break;
        case THTTPClient::kDoneStopped:
            reason = 3;
            break;
        default:
            break;
    }
    if (handlers_.closed) handlers_.closed(reason);
}

}  // namespace vantrel
