#include "protocols/http_client.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include "common/settings_record.h"
#include "protocols/cookie_store.h"
#include "protocols/ftp_session.h"
#include "protocols/host_resolver.h"
#include "protocols/http_request.h"
#include "protocols/local_file_source.h"
#include "protocols/proxy_handshake.h"
#include "protocols/streaming/ultravox_framing.h"
#include "protocols/tcp_channel.h"

namespace vantrel {

namespace {

constexpr int kFreshAttempts = 1000000;
// Progress lines are for people: a few per second are enough at any speed.
constexpr qint64 kProgressIntervalMs = 250;

// Whether a header begins with a status line of HTTP.
bool startsWithHttp(const QByteArray& header) {
    return QLatin1String(header).startsWith(QLatin1String("http/"), Qt::CaseInsensitive);
}

}  // namespace

THTTPClient::THTTPClient(QObject* parent, HostResolver* resolver)
    : QObject(parent), resolver_(resolver ? *resolver : HostResolver::shared()) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &THTTPClient::onTimer);
}

THTTPClient::~THTTPClient() {
    dropOpener();
    dropFtp();
    for (const QPointer<FtpSession>& closing : closingFtp_) delete closing.data();
    delete localFile_;
}

// --- Address ------------------------------------------------------------------------------

QString THTTPClient::originOf(const TURLRec& url) const {
    return QString::number(url.Protocol()) + QLatin1Char('|') + url.Host().toLower() +
           QLatin1Char('|') + QString::number(url.Port());
}

bool THTTPClient::SetURL(const QString& address, QString* error) {
    TURLRec next = url_;
    next.SetUserName(QString());
    next.SetPassword(QString());
    if (!next.SetURL(address, error)) return false;
    if (!next.UserName().isEmpty()) {
        credentialsOrigin_ = originOf(next);
    } else {
        next.SetUserName(url_.UserName());
        next.SetPassword(url_.Password());
        if (credentialsOrigin_.isEmpty()) credentialsOrigin_ = originOf(next);
    }
    url_ = next;
    return true;
}

void THTTPClient::SetUserName(const QString& name) {
    url_.SetUserName(name);
    credentialsOrigin_ = originOf(url_);
}

void THTTPClient::SetPassword(const QString& password) {
    url_.SetPassword(password);
    credentialsOrigin_ = originOf(url_);
}

bool THTTPClient::sendCredentialsAndCookies() const {
    return credentialsOrigin_ == originOf(url_);
}

// --- Range properties ---------------------------------------------------------------------

void THTTPClient::SetRegetPos(qint64 value) {
    if (value == regetPos_) return;
    const qint64 delta = regetPos_ - value;
    regetPos_ = value;
    // An answer from byte 0 whatever was asked has no range to move.
    if (url_.Protocol() == kHTTP && statusCode_ == 200) return;
    if (remaining_ != kUnknown) {
        remaining_ += delta;
        if (remaining_ < 0) remaining_ = kUnknown;
    }
    if (contentLength_ != 0) contentLength_ += delta;
}

void THTTPClient::SetRegetTo(qint64 value) {
    if (value == regetTo_) return;
    regetTo_ = value;
    // A range that now ends earlier: whatever the server sends beyond the new end is not
    // taken. (A server that sends less than was asked keeps its own, smaller count.) Without
    // closed ranges the server sends to the end of the file, so the range may grow as well.
    if (value > 0 && remaining_ != kUnknown && !(url_.Protocol() == kHTTP && statusCode_ == 200)) {
        const qint64 wanted = value - curPos_ + 1;
        remaining_ = ClosedRanges() || !headerDone_ ? std::clamp<qint64>(wanted, 0, remaining_)
                                                    : std::max<qint64>(wanted, 0);
        if (!ClosedRanges() && headerDone_) contentLength_ = curPos_ - regetPos_ + remaining_;
    }
}

bool THTTPClient::ClosedRanges() const {
    return !ftpDirect();
}

void THTTPClient::SetSuspend(bool on) {
    suspend_ = on;
    if (on || !readingHeld_) return;
    readingHeld_ = false;
    // The data waiting in the kernel raises the read event again.
    if (busy_ && channel_) {
        channel_->setReading(true);
        armSilenceTimer();
    }
    if (busy_ && localFile_) QMetaObject::invokeMethod(this, &THTTPClient::onReadable, Qt::QueuedConnection);
}

// --- Start and Stop -----------------------------------------------------------------------

bool THTTPClient::schemeSupported() const {
    const int scheme = url_.Protocol();
    return scheme == kHTTP || scheme == kHTTPS || scheme == kFTP || scheme == kFILE;
}

// The proxy type that applies to the address: a site proxy (3) is FTP's, an RTSP proxy (5)
// counts as none for HTTP(S) and as an HTTP proxy for FTP, and HTTPS reaches an HTTP proxy
// through a CONNECT tunnel.
int THTTPClient::effectiveProxyType() const {
    if (ProxyHost.isEmpty()) return 0;
    const int scheme = url_.Protocol();
    if (scheme == kFTP) return ProxyType == 5 ? 1 : ProxyType;
    if (ProxyType == 3 || ProxyType == 5) return 0;
    if (scheme == kHTTPS && ProxyType == 1) return 6;
    return ProxyType;
}

// FTP spoken by the worker itself (not carried in HTTP by a proxy).
bool THTTPClient::ftpDirect() const {
    return url_.Protocol() == kFTP && effectiveProxyType() != 1;
}

bool THTTPClient::Start(bool resume) {
    if (!schemeSupported()) {
        status(QStringLiteral("Protocol of ") + url_.GetURL() +
                   QStringLiteral(" is not supported by this connection."),
               kInfo);
        return false;
    }
    if (regetPos_ > 0 && regetTo_ > 0 && regetTo_ < regetPos_) return false;

    ++generation_;
    busy_ = true;
    headerDone_ = false;
    lastError_ = kNoError;
    chunked_ = false;
    bodyStarted_ = false;
    chunkedDecoder_.reset();
    ultravox_.reset();
    scanner_.reset();
    readingHeld_ = false;
    channel_.reset();
    dropFtp();
    dropOpener();
    listing_.reset();
    delete std::exchange(localFile_, nullptr);
    dataLeg_ = false;
    onKeptConnection_ = false;
    answerKeepsConnection_ = false;
    wireLeft_ = -1;
    certificateRefused_ = false;
    resumedTlsSession_ = false;
    resumed_ = resume;
    if (!resume) {
        attempts_ = kFreshAttempts;
        contentLength_ = 0;
        statusCode_ = 0;
        complete_ = false;
        setHeader({});
        remaining_ = kUnknown;
        curPos_ = regetPos_;
        phase_ = kIdle;
        ChunkedBytes = 0;
        if (StartDelay > 0) {
            transferOpen_ = true;
            phase_ = kDelaying;
            status(QStringLiteral("Delay %1 seconds before %2.")
                       .arg(StartDelay / 1000)
                       .arg(url_.GetURL()),
                   kCountdown);
            armTimer(std::min(StartDelay, 1000));
            return true;
        }
    }
    if (url_.Protocol() == kFILE) {
        transferOpen_ = true;
        startLocalFile();
        return true;
    }
    if (ftpDirect() && startOnKeptFtp()) {
        transferOpen_ = true;
        return true;
    }
    IfModifiedSince = IfModifiedSince.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (std::any_of(IfModifiedSince.begin(), IfModifiedSince.end(),
                    [](QChar c) { return c.unicode() < 0x20; }))
        IfModifiedSince.clear();

    const std::shared_ptr<const TDataRec> settings = CurrentSettings();
    HttpRequestFields fields;
    fields.url = url_;
    fields.postData = PostData;
    fields.ifModifiedSince = IfModifiedSince;
    fields.sendCredentials = sendCredentialsAndCookies();
    fields.accept = Accept;
    fields.referer = Referer;
    fields.acceptGzip = settings->AcceptGZip;
    fields.resumed = resume;
    fields.regetPos = regetPos_;
    fields.regetTo = regetTo_;
    fields.curPos = curPos_;
    fields.openEndedRange = OpenEndedRange;
    fields.rangeFromZero = RangeFromZero;
    fields.userAgent = UserAgent;
    fields.defaultUserAgent = settings->UserAgent;
    fields.proxyType = effectiveProxyType();
    fields.proxyUser = ProxyUser;
    fields.proxyPassword = ProxyPassword;
    fields.rawRequest = RawRequest;
    fields.extraHeaders = ExtraHeaders;
    fields.ifRange = IfRange;
    const bool mayCarryCookies = fields.sendCredentials;
    const QString ownCookies = std::exchange(Cookies, QString());
    if (mayCarryCookies && !ownCookies.isEmpty()) {
        fields.cookie = ownCookies;
    } else if (const CookieStore* store = CookieStore::shared()) {
        fields.cookie = store->cookieHeaderFor(url_.GetURL());
    }
    RawRequest.clear();
    request_ = BuildHttpRequest(fields);

    transferOpen_ = true;
    // A POST never goes on a kept connection: if that turned out closed, it would be sent twice.
    std::unique_ptr<TcpChannel> kept = kept_.take(routeKey());
    if (kept && PostData.isEmpty()) {
        channel_ = std::move(kept);
        onKeptConnection_ = true;
        connect(channel_.get(), &TcpChannel::readable, this, &THTTPClient::onReadable);
        connect(channel_.get(), &TcpChannel::writeFailed, this, &THTTPClient::handleClose);
        // The owner hears of the request once Start has returned, as after a connect.
        QMetaObject::invokeMethod(
            this,
            [this, guard = Guard(this)] {
                if (guard.alive() && busy_ && channel_) sendRequest();
            },
            Qt::QueuedConnection);
        return true;
    }
    opener().open(route());
    return true;
}

QString THTTPClient::routeKey() const {
    const ConnectionRoute to = route();
    return QStringList{QString::number(url_.Protocol()), to.host.toLower(),
                       QString::number(to.port), QString::number(to.proxyType),
                       to.proxyHost.toLower(), QString::number(to.proxyPort), to.proxyUser}
        .join(QLatin1Char('|'));
}

// An HTTP(S) answer read from its own connection to the site (directly or through a tunnel);
// not one made up for FTP or a local file, and not one relayed by an HTTP proxy, whose
// connection rules are its own.
bool THTTPClient::answerFromTheWire() const {
    const int scheme = url_.Protocol();
    return (scheme == kHTTP || scheme == kHTTPS) && channel_ && !ftp_ && !localFile_ &&
           effectiveProxyType() != 1;
}

// The body ended exactly where the server said it would, and the server keeps the connection
// open: the next request may go on it.
void THTTPClient::keepConnectionIfWhole() {
    if (!answerKeepsConnection_ || wireLeft_ != 0 || chunked_ || !channel_) return;
    channel_->disconnect(this);
    kept_.keep(std::move(channel_), routeKey());
}

// A kept connection that the server closed while it was idle gives no answer at all: the
// request goes again on a new connection, and nobody needs to know.
bool THTTPClient::reopenAfterKeptConnectionClosed() {
    if (!onKeptConnection_ || !busy_ || headerDone_ || !scanner_.buffered().isEmpty())
        return false;
    onKeptConnection_ = false;
    channel_.reset();
    lastError_ = kNoError;
    opener().open(route());
    return true;
}

// Where the connection goes: the site, or the proxy that applies to the scheme.
ConnectionRoute THTTPClient::route() const {
    ConnectionRoute route;
    route.host = url_.Host();
    route.port = static_cast<quint16>(url_.Port());
    route.proxyType = effectiveProxyType();
    route.proxyHost = ProxyHost;
    route.proxyPort = static_cast<quint16>(ProxyPort);
    route.proxyUser = ProxyUser;
    route.proxyPassword = ProxyPassword;
    route.userAgent = UserAgent.isEmpty() ? CurrentSettings()->UserAgent : UserAgent;
    route.acceptHttp11 = url_.Protocol() != kFTP;
    route.tls = url_.Protocol() == kHTTPS;
    route.timeOutMs = TimeOut;
    return route;
}

ConnectionOpener& THTTPClient::opener() {
    if (!opener_) {
        opener_ = new ConnectionOpener(resolver_);
        opener_->onOpened = [this] { onOpened(); };
        opener_->onFailed = [this](const ConnectionOpener::Problem& problem) { onOpenFailed(problem); };
        opener_->onStatus = [this](const QString& text, int kind) { status(text, kind); };
        opener_->onProtocolText = [this](const QString& text, int direction) {
            protocolText(text, direction);
        };
    }
    return *opener_;
}

// The opener may be inside one of its own callbacks: it goes when the event loop is free.
void THTTPClient::dropOpener() {
    if (!opener_) return;
    opener_->cancel();
    std::exchange(opener_, nullptr)->deleteLater();
}

void THTTPClient::onOpened() {
    std::unique_ptr<TcpChannel> channel = opener_->take();
    channel_ = std::move(channel);
    connect(channel_.get(), &TcpChannel::readable, this, &THTTPClient::onReadable);
    connect(channel_.get(), &TcpChannel::writeFailed, this, &THTTPClient::handleClose);
    if (dataLeg_) {
        // FTP's data connection: read only once the answer is made.
        channel_->setReading(headerDone_ && !suspend_);
        if (ftp_) ftp_->dataOpened();
        return;
    }
    controlPeer_ = opener_->peer();
    resumedTlsSession_ = opener_->resumedTlsSession();
    if (ftpDirect()) {
        startFtp();
        return;
    }
    sendRequest();
}

void THTTPClient::onOpenFailed(const ConnectionOpener::Problem& problem) {
    using Failure = ConnectionOpener::Failure;
    if (problem.failure == Failure::kProxyRefused) {
        proxyFailure(problem.proxyStatus, problem.text, problem.proxyReply);
        return;
    }
    if (dataLeg_) {
        fail(QStringLiteral("Data receive failed."));
        return;
    }
    switch (problem.failure) {
        case Failure::kHostNotFound:
            lastError_ = kHostNotFound;
            busy_ = false;
            status(problem.text, kFinal);
            break;
        case Failure::kRefused:
            lastError_ = kConnectionRefused;
            status(problem.text, kInfo);
            break;
        case Failure::kRefusedAtOnce:
            lastError_ = kConnectionTimedOut;
            status(problem.text, kInfo);
            break;
        case Failure::kTimedOut:
            busy_ = false;
            status(problem.text, kFinal);
            end(kDoneTimeOut);
            return;
        case Failure::kClosed:
            lastError_ = kSocketError;
            handleClose();
            return;
        case Failure::kTls:
            certificateRefused_ = problem.certificate;
            finish();
            complete_ = false;
            lastError_ = kTlsFailure;
            status(problem.text, kFinal);
            break;
        case Failure::kProxyRefused:
            return;
    }
    end(kDoneError);
}

// A proxy that refused is told to the owner as an answer of its own.
void THTTPClient::proxyFailure(int status, const QString& text, const QByteArray& reply) {
    const Guard guard(this);
    if (!text.isEmpty()) {
        this->status(text, kInfo);
        if (!guard.alive()) return;
    }
    if (!reply.isEmpty()) {
        protocolText(QString::fromLatin1(reply), kReceived);
        if (!guard.alive()) return;
    }
    dropFtp();
    channel_.reset();
    headerDone_ = false;
    statusCode_ = 0;
    interpretHeader(status == ProxyHandshake::kProxyUnauthorized
                        ? QByteArrayLiteral("HTTP/1.0 407 Proxy Unauthorized\r\n\r\n")
                        : QByteArrayLiteral("HTTP/1.0 500 Proxy/Gateway error\r\n\r\n"),
                    nullptr, 0);
}

void THTTPClient::sendRequest() {
    status(QStringLiteral("Host ") + url_.Host() + QStringLiteral(" connected. Waiting for ") +
               url_.GetURL() + QStringLiteral("."),
           kInfo);
    const Guard guard(this);
    const TcpChannel* sentOn = channel_.get();
    channel_->write(request_);
    // A kept connection found closed by the write: the request goes again on a new one.
    if (!guard.alive() || channel_.get() != sentOn) return;
    protocolText(LoggableRequestHeader(request_), kSent);
    if (!guard.alive() || !channel_) return;
    channel_->setReading(!(suspend_ && headerDone_));
    armSilenceTimer();
}

void THTTPClient::Stop(const QString& reason) {
    const bool wasBusy = busy_;
    finish();
    if (!wasBusy && !transferOpen_) return;
    if (remaining_ == 0) complete_ = true;
    status(complete_ ? completionText(u" .", false) : QStringLiteral("Aborted. ") + reason, kFinal);
    end(kDoneStopped);
}

// --- Reading ------------------------------------------------------------------------------

void THTTPClient::onReadable() {
    if (localFile_) {
        readLocalFile();
        return;
    }
    if (!channel_) return;
    // A few reads per event while data keeps coming: fewer trips through the event loop.
    const Guard guard(this);
    for (int reads = 0; reads < kReadsPerEvent && guard.alive() && channel_; ++reads) {
        if (suspend_ && headerDone_) {
            // Held: the data stays in the kernel and the server waits; no time-out runs.
            readingHeld_ = true;
            channel_->setReading(false);
            timer_.stop();
            return;
        }
        qint64 room = 0;
        // A plain body goes straight where the owner keeps it.
        char* target = readTarget(headerDone_ && !chunked_ && !listing_, &room);
        const qint64 n = channel_->read(target, room);
        if (n == TcpChannel::kNothingYet) return;
        if (n == TcpChannel::kClosed || n == TcpChannel::kFailed) {
            // A reset is not an end: the owner must not take a body cut by it for a whole one.
            if (n == TcpChannel::kFailed) lastError_ = kSocketError;
            handleClose();
            return;
        }
        // The time-out is checked when its timer fires: restarting the timer for every read
        // would cost more than the read.
        lastData_.start();
        if (TimeOut > 0 && !timer_.isActive()) armTimer(TimeOut);
        if (n > 10) attempts_ = kFreshAttempts;
        handleBytes(target, n);
        if (n < room) return;  // the socket is drained
    }
}

char* THTTPClient::readTarget(bool direct, qint64* room) {
    if (direct && BodyBuffer && remaining_ > 0) {
        if (char* owners = BodyBuffer(room)) return owners;
    }
    buffer_.resize(static_cast<size_t>(kReceiveBlockBytes));
    *room = kReceiveBlockBytes;
    return buffer_.data();
}

void THTTPClient::handleBytes(const char* data, qint64 length) {
    if (listing_) {
        // An FTP folder listing becomes a page as it arrives.
        const QByteArray page = listing_->feed(QByteArrayView(data, length));
        if (!page.isEmpty()) handleBody(page.constData(), page.size());
        return;
    }
    if (headerDone_) {
        handleBody(data, length);
        return;
    }
    collectHeader(data, length);
}

void THTTPClient::collectHeader(const char* data, qint64 length) {
    reportProgress(false);
    if (header_.isEmpty() && !resumed_ && scanner_.buffered().isEmpty() && data[0] != 'H' &&
        data[0] != 'I' && data[0] != 'R') {
        // No header at all: everything is body.
        interpretHeader(QByteArrayLiteral("HTTP/1.0 200 OK\r\n\r\n"), data, length);
        return;
    }
    switch (scanner_.feed(data, length)) {
        case HeaderScanner::State::kIncomplete:
            return;
        case HeaderScanner::State::kTooLarge:
            fail(QStringLiteral("Response header too large."));
            return;
        case HeaderScanner::State::kComplete: {
            const QByteArray text = scanner_.header();
            const QByteArray rest = scanner_.body();
            interpretHeader(text, rest.constData(), rest.size());
            return;
        }
    }
}

void THTTPClient::interpretHeader(const QByteArray& text, const char* rest, qint64 restLength) {
    const Guard guard(this);
    protocolText(maskSecretFields(QString::fromLatin1(text)), kReceived);
    if (!guard.alive()) return;

    if (resumed_) {
        const HttpResponseHeader header(text);
        const int code = header.statusCode();
        const auto range = header.contentRange();
        if (code != 206 || !range || range->first != curPos_) {
            finish();
            complete_ = false;
            status(code == 206 ? QStringLiteral("Content-Range does not match the request.")
                               : QStringLiteral("Reget is not supported."),
                   kFinal);
            end(code == 206 ? kDoneError : kDoneClosed);
            return;
        }
        headerDone_ = true;
        chunked_ = header.isChunked();
        answerKeepsConnection_ = answerFromTheWire() && AnswerKeepsConnection(text);
        wireLeft_ = chunked_ ? -1 : header.contentLength().value_or(-1);
        if (restLength > 0) handleBody(rest, restLength);
        return;
    }

    setHeader(text);
    const HttpResponseHeader& header = responseHeader_;
    const int code = header.statusCode();
    if (statusCode_ == 0) statusCode_ = code;
    const bool ranged = regetPos_ > 0 || regetTo_ != 0;
    const auto range = header.contentRange();
    if (code == 206 && ranged && regetTo_ >= 0 && range && range->first != curPos_) {
        // Data at the wrong offset is worse than no data. (Without a Content-Range only the
        // owner, who knows the file's size, can tell whether the answer is the rest of it.)
        fail(QStringLiteral("Content-Range does not match the request."), kRangeMismatch);
        return;
    }

    chunked_ = header.isChunked();
    const std::optional<qint64> declared = header.contentLength();
    answerKeepsConnection_ = answerFromTheWire() && AnswerKeepsConnection(text);
    wireLeft_ = chunked_ ? -1 : declared.value_or(-1);
    const bool contentLengthZero = declared && *declared == 0 && !chunked_;
    qint64 length = chunked_ ? 0 : declared.value_or(0);
    if (!chunked_ && !declared) {
        // A range without a length is as long as the range.
        if (range && range->first >= 0) length = range->last - range->first + 1;
    }
    // A range shortened while the request was on its way ends where it ends now.
    if (length > 0 && code == 206 && range && regetTo_ > 0)
        length = std::min(length, regetTo_ - curPos_ + 1);
    if (length > 0) {
        remaining_ = length;
        contentLength_ = length;
        if (SizeLimit > 0 && SizeLimit * 1024 < remaining_) {
            finish();
            complete_ = true;
            status(QStringLiteral("File size limit exceed."), kFinal);
            end(kDoneSizeLimit);
            return;
        }
    }

    const QString lastModified = QString::fromLatin1(header.value("Last-Modified").value_or(""));
    if (!IfModifiedSince.isEmpty() && IfModifiedSince == lastModified) {
        setHeader(
            QByteArrayLiteral("HTTP/1.0 304 Not Modified\r\n") +
            (startsWithHttp(text) ? text.mid(text.indexOf('\n') + 1) : QByteArrayLiteral("\r\n")));
        statusCode_ = 304;
        emit OnHeader();
        if (!guard.alive()) return;
        complete_ = true;
        finish();
        status(QStringLiteral("Read Transaction complete. Status: 304 Not Modified."), kFinal);
        end(kDoneFinal);
        return;
    }

    if (CookieStore* store = CookieStore::shared())
        store->storeFromResponse(url_.GetURL(), header.values("Set-Cookie"));

    headerDone_ = true;
    emit OnHeader();
    if (!guard.alive()) return;

    if (busy_ && (contentLengthZero || statusCode_ > 299)) {
        finish();
        complete_ = true;
        status(
            QStringLiteral("Read Transaction complete. Status: ") + statusLine() + QLatin1Char('.'),
            kFinal);
        end(kDoneFinal);
        return;
    }
    if (restLength > 0) handleBody(rest, restLength);
}

void THTTPClient::handleBody(const char* data, qint64 length) {
    if (!bodyStarted_) {
        bodyStarted_ = true;
        // A page sent with a wrong header is not chunked, whatever it claims.
        if (chunked_ && length > 0 && data[0] == '<') chunked_ = false;
        if (!chunked_ && length > 0 && data[0] == UltravoxFraming::kSync &&
            responseHeader_.value("Content-Type")
                .value_or(QByteArray())
                .toLower()
                .contains("ultravox"))
            ultravox_ = std::make_unique<UltravoxFraming>();
    }
    if (wireLeft_ >= 0) {
        wireLeft_ -= length;
        // More than the server announced: the connection carries something unexplained.
        if (wireLeft_ < 0) answerKeepsConnection_ = false;
    }
    if (remaining_ != kUnknown && length > remaining_) length = remaining_;
    if (remaining_ != kUnknown) remaining_ -= length;
    curPos_ += length;
    reportProgress(false);

    const Guard guard(this);
    if (ultravox_) {
        // Only the stream's data goes to the owner; the frames' heads count as framing.
        QVarLengthArray<QByteArrayView, 16> pieces;
        const qint64 framingBefore = ultravox_->framingBytes();
        const bool framed = ultravox_->feed(QByteArrayView(data, length),
                                            [&](QByteArrayView piece) { pieces.append(piece); });
        const qint64 framing = ultravox_->framingBytes() - framingBefore;
        for (const QByteArrayView piece : pieces) {
            emit OnData(piece.data(), piece.size());
            if (!guard.alive()) return;
        }
        ChunkedBytes += framing;
        if (!framed) {
            fail(QStringLiteral("Ultravox framing is broken."));
            return;
        }
    } else if (!chunked_) {
        if (length > 0) emit OnData(data, length);
        if (!guard.alive()) return;
    } else {
        // The pieces are gathered first: a handler may delete the worker, decoder included.
        QVarLengthArray<std::pair<const char*, qint64>, 16> pieces;
        const ChunkedDecoder::Result result =
            chunkedDecoder_.feed(data, length, [&](const char* piece, qint64 size) {
                pieces.append({piece, size});
            });
        for (const auto& [piece, size] : pieces) {
            emit OnData(piece, size);
            if (!guard.alive()) return;
        }
        ChunkedBytes += result.framingBytes;
        if (result.error) {
            fail(chunkedDecoder_.error());
            return;
        }
        if (chunkedDecoder_.done()) remaining_ = 0;
    }

    const bool limitPassed = sizeLimitPassed();
    if (remaining_ > 0 && !limitPassed) return;
    if (!busy_) return;
    if (!limitPassed) keepConnectionIfWhole();
    finish();
    complete_ = true;
    reportProgress(true);
    if (!guard.alive()) return;
    if (limitPassed) {
        status(QStringLiteral("File size limit exceed."), kFinal);
        end(kDoneSizeLimit);
        return;
    }
    status(completionText(u".", statusCode_ > 299), kFinal);
    end(kDoneFinal);
}

bool THTTPClient::sizeLimitPassed() const {
    return SizeLimit > 0 && curPos_ > SizeLimit * 1024;
}

void THTTPClient::handleClose() {
    if (reopenAfterKeptConnectionClosed()) return;
    if (ftp_ && dataLeg_ && headerDone_) {
        // The end of FTP's data: the server's final reply tells whether it is all.
        channel_.reset();
        const Guard guard(this);
        if (listing_) {
            const QByteArray page = listing_->finish() + "</PRE>\r\n";
            listing_.reset();
            handleBody(page.constData(), page.size());
            if (!guard.alive() || !busy_) return;
        }
        if (ftp_) ftp_->dataEnded();
        return;
    }
    if (remaining_ <= 0) complete_ = true;
    channel_.reset();
    dropFtp();
    timer_.stop();
    if (!busy_) return;
    busy_ = false;
    const Guard guard(this);

    if (!resumed_ && statusCode_ == 0 && !scanner_.buffered().isEmpty()) {
        // The server closed before the blank line: what came may still be a whole answer.
        QByteArray text = scanner_.buffered();
        if (startsWithHttp(text) && text.contains('\n')) {
            text += "\r\n";
            statusCode_ = HttpResponseHeader(text).statusCode();
            if (statusCode_ > 299) {
                setHeader(text);
                protocolText(maskSecretFields(QString::fromLatin1(text)), kReceived);
                if (!guard.alive()) return;
                emit OnHeader();
                if (!guard.alive()) return;
                complete_ = true;
            }
        }
    }
    const auto closeText = [this] {
        return completionText(u".", statusCode_ != 200 && statusCode_ != 206 && statusCode_ != 0);
    };
    if (!complete_) status(closeText(), kFinal);
    if (!guard.alive()) return;

    if (resumeAfterBreak(false)) return;
    PostData.clear();
    if (complete_) status(closeText(), kFinal);
    if (!guard.alive()) return;
    end(kDoneClosed);
}

// One attempt less, and with AutoResume a continuation from where the data stopped: true when
// it started. Without a known length only a break before the header may be continued.
bool THTTPClient::resumeAfterBreak(bool lengthRequired) {
    --attempts_;
    const bool lengthKnown = contentLength_ > 0 || (!lengthRequired && !headerDone_);
    return AutoResume && lengthKnown && curPos_ > 0 && !complete_ && statusCode_ >= 200 &&
           statusCode_ <= 255 && attempts_ > 0 && Start(true);
}

// The completion line. Where the end was noticed shows in `plainEnd`; a copy checked for
// changes ends in ".."; `withStatus` tells the status instead.
QString THTTPClient::completionText(QStringView plainEnd, bool withStatus) const {
    if (withStatus)
        return QStringLiteral("Download complete. Status: ") + statusLine() + QLatin1Char('.');
    QString text = QStringLiteral("Download complete");
    text += IfModifiedSince.isEmpty() ? plainEnd : QStringView(u"..");
    return text;
}

// --- Timer --------------------------------------------------------------------------------

void THTTPClient::armTimer(int ms) {
    if (ms > 0)
        timer_.start(ms);
    else
        timer_.stop();
}

void THTTPClient::armSilenceTimer() {
    lastData_.start();
    armTimer(TimeOut);
}

void THTTPClient::onTimer() {
    switch (phase_) {
        case kDelaying: {
            StartDelay -= 1000;
            if (StartDelay <= 0) {
                StartDelay = 0;
                const Guard guard(this);
                transferOpen_ = false;
                if (Start(false)) return;
                if (!guard.alive()) return;
                transferOpen_ = true;
                busy_ = false;
                lastError_ = kDelayedRestartFailed;
                end(kDoneError);
                return;
            }
            status(QStringLiteral("Delay %1 seconds before %2.")
                       .arg(StartDelay / 1000)
                       .arg(url_.GetURL()),
                   kCountdown);
            armTimer(std::min(StartDelay, 1000));
            return;
        }
        default:
            // Data came since the timer was armed: the silence is counted from the last of it.
            if (const qint64 silence = lastData_.isValid() ? lastData_.elapsed() : TimeOut;
                silence < TimeOut) {
                armTimer(static_cast<int>(TimeOut - silence));
                return;
            }
            onTimeOutOfSilence();
    }
}

void THTTPClient::onTimeOutOfSilence() {
    if (!busy_) return;
    if (remaining_ == 0) complete_ = true;
    channel_.reset();
    dropFtp();
    busy_ = false;
    const Guard guard(this);
    status(complete_ ? completionText(u"  .", false) : QStringLiteral("Connection Timed out."),
           kFinal);
    if (!guard.alive()) return;
    if (resumeAfterBreak(true)) return;
    end(kDoneTimeOut);
}

// --- Endings ------------------------------------------------------------------------------

void THTTPClient::finish() {
    busy_ = false;
    timer_.stop();
    channel_.reset();
    // Before the opener goes: a kept FTP session takes it along.
    dropFtp(true);
    dropOpener();
    listing_.reset();
    delete std::exchange(localFile_, nullptr);
    phase_ = kIdle;
}

void THTTPClient::fail(const QString& message, int error) {
    finish();
    complete_ = false;
    lastError_ = error;
    const Guard guard(this);
    status(message, kFinal);
    if (guard.alive()) end(kDoneError);
}

void THTTPClient::end(int code) {
    finish();
    PostData.clear();
    if (!transferOpen_) return;
    transferOpen_ = false;
    ++generation_;
    emit OnDone(code);
}

// --- Status lines -------------------------------------------------------------------------

QString THTTPClient::statusLine() const {
    return QString::number(statusCode_) + QLatin1Char(' ') + HttpStatusText(statusCode_);
}

void THTTPClient::setHeader(QByteArray text) {
    responseHeader_ = HttpResponseHeader(text);
    header_ = std::move(text);
}

void THTTPClient::status(const QString& text, int kind) {
    if (kind == kFinal) finalText_ = text;
    emit OnStatus(text, 0, kind);
}

// `text` comes with its secrets masked: once for the whole block, not line by line.
void THTTPClient::protocolText(const QString& text, int direction) {
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const Guard guard(this);
    int flags = direction;
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        // Streaming servers' challenges are never shown.
        if (line.contains(QStringLiteral("realchallenge2")) ||
            line.contains(QStringLiteral("realchallenge3")))
            continue;
        emit OnStatus(line, flags, kProtocolText);
        if (!guard.alive()) return;
        flags = direction | kContinuation;
    }
}

void THTTPClient::reportProgress(bool force) {
    if (!force && progressClock_.isValid() && progressClock_.elapsed() < kProgressIntervalMs)
        return;
    progressClock_.start();
    QString text;
    if (!headerDone_) {
        text = QStringLiteral("Transferring data from ") + url_.GetURL() + QLatin1Char('.');
    } else if (contentLength_ > 0 && remaining_ != kUnknown) {
        const qint64 percent = 100 - remaining_ * 100 / contentLength_;
        text = QStringLiteral("%1% of %2 bytes of %3.")
                   .arg(percent)
                   .arg(contentLength_)
                   .arg(url_.GetURL());
    } else {
        text = QStringLiteral("%1 bytes of %2.").arg(curPos_).arg(url_.GetURL());
    }
    status(text, kProgress);
}

}  // namespace vantrel
