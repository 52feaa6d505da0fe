/*
 * Fetches a site's favicon.ico over HTTP or HTTPS and reports once through finished. request
 * starts a client and resets the per-response state. onHeader and onData keep the body only for an
 * image response within kMaxBytes. onDone either follows a redirect with a new request, up to
 * kMaxRedirects, or finishes.
 */
#include "organise/logo_downloader.h"

#include <QTimer>

#include "common/settings_record.h"
#include "protocols/http_client.h"
#include "protocols/protocol.h"
#include "protocols/redirect_target.h"

namespace vantrel {

namespace {

bool isWebAddress(const QString& address) {
    const std::optional<int> protocol = protocolOfAddress(address);
    return protocol == kHTTP || protocol == kHTTPS;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

TLogoDownloader::TLogoDownloader(const QString& site, QObject* parent) : QObject(parent) {
    QString address = site.trimmed();
    if (!address.contains(QStringLiteral("://"))) address.prepend(QStringLiteral("http://"));
    if (!address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
    address_ = address + QStringLiteral("favicon.ico");
}

TLogoDownloader::~TLogoDownloader() = default;

bool TLogoDownloader::start() {
    return request(address_);
}

bool TLogoDownloader::request(const QString& address) {
    // Redirect targets come through here too, so a target that is not HTTP or HTTPS ends the
    // download.
    if (!isWebAddress(address)) return false;
    auto client = std::make_unique<THTTPClient>();
    if (!client->SetURL(address)) return false;
    client->TimeOut = kTimeOutMs;
    client->UserAgent = CurrentSettings()->UserAgent;
    client->Accept = QStringLiteral("image/*");
    connect(client.get(), &THTTPClient::OnHeader, this, &TLogoDownloader::onHeader);
    connect(client.get(), &THTTPClient::OnData, this, &TLogoDownloader::onData);
    connect(client.get(), &THTTPClient::OnDone, this, &TLogoDownloader::onDone);
    buffer_.clear();
    isImage_ = false;
    tooLarge_ = false;
    status_ = 0;
    current_ = address;
    // The old client is replaced only after the new one starts. A failed start keeps the old one
    // and returns false.
    if (!client->Start()) return false;
    // The old client may be the sender of the signal that led here.
    if (client_) client_.release()->deleteLater();
    client_ = std::move(client);
    return true;
}

void TLogoDownloader::onHeader() {
    status_ = client_->StatusCode();
    const QByteArray type =
        client_->ResponseHeader().value("content-type").value_or(QByteArray()).trimmed();
    isImage_ = type.toLower().startsWith("image/");
    // isImage_ decides whether onData keeps the body at all.
    if (status_ == 200 || status_ == 206) buffer_.clear();
}

void TLogoDownloader::onData(const char* data, qint64 length) {
    if (tooLarge_ || !isImage_) return;
    // Going over the limit drops what was collected and stops the client, and tooLarge_ makes
    // later data be ignored.
    if (buffer_.size() + length > kMaxBytes) {
        tooLarge_ = true;
        buffer_.clear();
        client_->Stop(QStringLiteral("the icon is too large"));
        return;
    }
    buffer_.append(data, length);
}

void TLogoDownloader::onDone(int /*code*/) {
    // Once the result is reported, any further done signal does nothing.
    if (finished_) return;
    if (isRedirect(status_)) {
        const QByteArray location =
            client_->ResponseHeader().value("location").value_or(QByteArray());
        const std::optional<QString> target =
            RedirectTarget(current_, location);
        // redirects_ counts over the whole chain and rises only for a target that resolves.
        // current_ is the base for the next hop.
        if (target && ++redirects_ <= kMaxRedirects) {
            const QString next = *target;
            // A new request from inside the old one's last signal: start it from the loop.
            QTimer::singleShot(0, this, [this, next] {
                if (!request(next)) finish({}, false);
            });
            return;
        }
        return finish({}, false);
    }
    // Success needs a complete 200 or 206 image response that stayed under the limit, and an empty
    // body still counts as not found.
    if ((status_ == 200 || status_ == 206) && isImage_ && !tooLarge_ && client_->Complete())
        return finish(buffer_, true);
    finish({}, false);
}

void TLogoDownloader::finish(const QByteArray& image, bool found) {
    finished_ = true;
    emit finished(image, found && !image.isEmpty());
}

}  // namespace vantrel
