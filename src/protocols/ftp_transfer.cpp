// The worker's FTP leg: it hands the control connection to an FtpSession, opens (or accepts)
// the data connection the session asks for, and turns the session's made-up answers and its
// final word into the worker's one header and body path.

#include <QStringList>

#include "protocols/ftp_active_listener.h"
#include "protocols/ftp_session.h"
#include "protocols/http_client.h"
#include "protocols/tcp_channel.h"

namespace vantrel {

FtpRequest THTTPClient::ftpRequest() const {
    FtpRequest request;
    request.host = url_.Host();
    request.port = url_.Port();
    request.siteProxy = effectiveProxyType() == 3;
    request.userName = url_.UserName();
    request.password = url_.Password();
    request.anonymousPassword = AnonymousPassword;
    request.path = url_.Path();
    request.dir = url_.Dir();
    request.fileName = url_.FileName();
    request.directory = url_.DirURL();
    request.regetPos = regetPos_;
    request.regetTo = regetTo_;
    request.curPos = curPos_;
    request.resumed = resumed_;
    request.expectedSize = request.directory ? 0 : ExpectedSize;
    request.passive = PassiveFTP;
    request.autoResume = AutoResume;
    request.sizeLimitKiB = SizeLimit;
    request.extendedPassive = controlPeer_.protocol() == QAbstractSocket::IPv6Protocol;
    request.keep = ReuseFTPConnection;
    return request;
}

void THTTPClient::startFtp() {
    const FtpRequest request = ftpRequest();
    ExpectedSize = -1;
    const Guard guard(this);
    status((request.siteProxy ? QStringLiteral("Proxy server")
                              : QStringLiteral("Host ") + url_.Host()) +
               QStringLiteral(" connected. Waiting for ") + url_.GetURL() + QStringLiteral("."),
           kInfo);
    if (!guard.alive()) return;
    ftp_ = new FtpSession(request);
    attachFtp();
    std::unique_ptr<TcpChannel> control = std::move(channel_);
    control->disconnect(this);
    ftp_->begin(std::move(control));
    armSilenceTimer();
}

void THTTPClient::attachFtp() {
    connect(ftp_, &FtpSession::status, this, [this](const QString& text, int kind) { status(text, kind); });
    connect(ftp_, &FtpSession::protocolText, this,
            [this](const QString& text, int direction) { protocolText(text, direction); });
    connect(ftp_, &FtpSession::activity, this, [this] { lastData_.start(); });
    connect(ftp_, &FtpSession::wantData, this, &THTTPClient::onFtpWantData);
    ftp_->openListener = [this](const QHostAddress& local) { return listenForFtpData(local); };
    connect(ftp_, &FtpSession::header, this, &THTTPClient::onFtpHeader);
    connect(ftp_, &FtpSession::failed, this, [this](const QString& text) { fail(text); });
    connect(ftp_, &FtpSession::sizeLimitExceeded, this, [this] {
        finish();
        complete_ = true;
        const Guard alive(this);
        status(QStringLiteral("File size limit exceed."), kFinal);
        if (alive.alive()) end(kDoneSizeLimit);
    });
    connect(ftp_, &FtpSession::finished, this, &THTTPClient::onFtpFinished);
    connect(ftp_, &FtpSession::controlClosed, this, &THTTPClient::onFtpControlClosed);
    connect(ftp_, &FtpSession::reuseFailed, this, &THTTPClient::startFtpAfresh);
}

// A kept control connection serves the next transfer to the same site with the same login.
QString THTTPClient::ftpKey() const {
    return QStringList{routeKey(), url_.UserName(), url_.Password(), AnonymousPassword}.join(
        QLatin1Char('|'));
}

bool THTTPClient::startOnKeptFtp() {
    if (!ReuseFTPConnection) {
        keptFtp_.drop();
        return false;
    }
    FtpRequest request = ftpRequest();
    std::optional<KeptFtpSession::Parked> parked = keptFtp_.take(ftpKey(), request);
    if (!parked) return false;
    ExpectedSize = -1;
    ftp_ = parked->session;
    opener_ = parked->opener;
    controlPeer_ = parked->peer;
    request.extendedPassive = controlPeer_.protocol() == QAbstractSocket::IPv6Protocol;
    attachFtp();
    // The owner hears of the transfer once Start has returned, as after a connect.
    QMetaObject::invokeMethod(
        this,
        [this, guard = Guard(this), request] {
            if (guard.alive() && busy_ && ftp_) ftp_->reuse(request);
        },
        Qt::QueuedConnection);
    armSilenceTimer();
    return true;
}

// The kept connection failed before anything reached the owner (the server closed it while
// it was idle, or refused its first command): the transfer starts on a new one instead.
void THTTPClient::startFtpAfresh() {
    FtpSession* failed = std::exchange(ftp_, nullptr);
    failed->disconnect(this);
    if (!url_.DirURL()) ExpectedSize = failed->expectedSize();
    failed->deleteLater();
    if (listener_) std::exchange(listener_, nullptr)->deleteLater();
    channel_.reset();
    dataLeg_ = false;
    opener().open(route());
}

// Passive mode: the data connection goes to the server the control connection reached,
// whatever address the server named (only its port is taken), or through the same proxy.
void THTTPClient::onFtpWantData(quint16 port) {
    dataLeg_ = true;
    opener().openAlso(port);
}

// Active mode: the server connects to a port of ours. Through a tunnel it cannot reach us.
std::optional<quint16> THTTPClient::listenForFtpData(const QHostAddress& local) {
    if (route().tunnelled()) return std::nullopt;
    delete std::exchange(listener_, nullptr);
    listener_ = new FtpActiveListener(this);
    if (!listener_->listen(local, controlPeer_)) return std::nullopt;
    connect(listener_, &FtpActiveListener::accepted, this, [this](int fd, const QHostAddress& peer) {
        listener_->deleteLater();
        listener_ = nullptr;
        dataLeg_ = true;
        channel_ = std::make_unique<TcpChannel>();
        channel_->setReading(headerDone_ && !suspend_);
        channel_->adopt(fd, peer);
        connect(channel_.get(), &TcpChannel::readable, this, &THTTPClient::onReadable);
        connect(channel_.get(), &TcpChannel::writeFailed, this, &THTTPClient::handleClose);
        const Guard guard(this);
        status(QStringLiteral("FTP connection accepted."), kInfo);
        if (guard.alive() && ftp_) ftp_->dataOpened();
    });
    return listener_->port();
}

void THTTPClient::onFtpHeader(const QByteArray& text) {
    const HttpResponseHeader header(text);
    const int code = header.statusCode();
    if (code == 206) {
        if (const auto range = header.contentRange()) curPos_ = range->first;
    } else if (code == 200) {
        // From the start of the file, whatever was asked.
        curPos_ = 0;
    }
    if (code >= 300) {
        channel_.reset();
        dropFtp(true);
    }
    const bool folder = url_.DirURL() && code == 200;
    const Guard guard(this);
    interpretHeader(text, nullptr, 0);
    if (!guard.alive() || !busy_ || !channel_) return;
    if (folder) listing_.emplace(QDate::currentDate());
    // The data that arrived meanwhile is read now.
    channel_->setReading(!suspend_);
    if (suspend_) readingHeld_ = true;
    armSilenceTimer();
}

void THTTPClient::onFtpFinished(bool confirmed) {
    dropFtp(confirmed);
    // Only the server's word makes a transfer of unknown size whole; a known size must also
    // have arrived to the last byte.
    if (confirmed && (remaining_ == kUnknown || remaining_ <= 0)) {
        remaining_ = 0;
        complete_ = true;
    } else {
        lastError_ = kSocketError;
    }
    handleClose();
}

void THTTPClient::onFtpControlClosed() {
    dropFtp();
    if (!busy_) return;
    lastError_ = kSocketError;
    handleClose();
}

void THTTPClient::dropFtp(bool keep) {
    if (listener_) std::exchange(listener_, nullptr)->deleteLater();
    if (!ftp_) return;
    ftp_->disconnect(this);
    FtpSession* session = std::exchange(ftp_, nullptr);
    if (keep && ReuseFTPConnection && opener_ && session->park()) {
        opener_->cancel();
        keptFtp_.keep({session, std::exchange(opener_, nullptr), controlPeer_}, ftpKey(),
                      StartDelay + 1000);
        return;
    }
    if (session->closeInOrder()) {
        std::erase_if(closingFtp_, [](const QPointer<FtpSession>& gone) { return gone.isNull(); });
        closingFtp_.emplace_back(session);
        return;
    }
    // It may be inside one of its own signals.
    session->deleteLater();
}

}  // namespace vantrel
