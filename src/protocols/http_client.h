#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "protocols/chunked_decoder.h"
#include "protocols/connection_opener.h"
#include "protocols/ftp_listing.h"
#include "protocols/http_response_header.h"
#include "protocols/kept_connection.h"
#include "protocols/kept_ftp_session.h"
#include "protocols/url_rec.h"

namespace vantrel {

class FtpActiveListener;
class FtpSession;
struct FtpRequest;
class HostResolver;
class LocalFileSource;
class TcpChannel;
class UltravoxFraming;

// One connection to one server for one address: it resolves the host, connects, sends the
// request, splits the answer into header and body and hands both to its owner through
// signals. It never blocks; everything happens in the event loop of its thread.
//
// Every Start() that returns true is followed by exactly one OnDone, the last signal of that
// transfer. A handler may call Stop() or Start() on the worker, or delete it, from inside any
// of its signals: the worker notices and touches nothing more of the old transfer.
class THTTPClient : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kUnknown = std::numeric_limits<qint64>::max();

    // Causes of the last failure (LastError).
    enum Error {
        kNoError = -1,
        kConnectionRefused = 0,
        kDelayedRestartFailed = 1,
        kConnectionTimedOut = 2,
        kHostNotFound = 3,
        kSocketError = 4,
        kProtocolError = 5,
        kTlsFailure = 6,
        kRangeMismatch = 7,  // a 206 for another range than asked: ranges cannot be trusted
    };
    // Where a transfer is before it is connected (Phase).
    enum PhaseValue {
        kIdle = 0,
        kResolvingHost = 1,
        kResolvingTarget = 2,
        kConnecting = 3,
        kRefused = 4,
        kDelaying = 5,
    };
    // Reasons of OnDone.
    enum DoneCode {
        kDoneFinal = 0,
        kDoneClosed = 1,
        kDoneTimeOut = 2,
        kDoneStopped = 3,
        kDoneError = 4,
        kDoneSizeLimit = 5,
    };
    // Kinds of OnStatus lines.
    enum StatusKind { kInfo = 0, kProgress = 1, kFinal = 2, kProtocolText = 3, kCountdown = 10 };
    // Flags of protocol text lines.
    static constexpr int kSent = 1;
    static constexpr int kReceived = 2;
    static constexpr int kContinuation = 32768;

    explicit THTTPClient(QObject* parent = nullptr, HostResolver* resolver = nullptr);
    ~THTTPClient() override;

    // --- Address --------------------------------------------------------------------------
    // A login in the address, or one set later, belongs to the origin (scheme, host and port)
    // it was given for: after the address moves to another origin (a redirect), neither the
    // login nor the owner's cookie text is sent.
    [[nodiscard]] bool SetURL(const QString& address, QString* error = nullptr);
    QString GetURL(bool forProxy = false) const { return url_.GetURL(forProxy); }
    const TURLRec& URLRec() const { return url_; }
    void SetUserName(const QString& name);
    void SetPassword(const QString& password);

    // --- Properties -----------------------------------------------------------------------
    qint64 RegetPos() const { return regetPos_; }
    void SetRegetPos(qint64 value);
    qint64 RegetTo() const { return regetTo_; }
    void SetRegetTo(qint64 value);
    bool Suspend() const { return suspend_; }
    void SetSuspend(bool on);

    int TimeOut = 0;       // ms without data before the connection is dropped; 0 none
    int StartDelay = 0;    // ms to wait before connecting
    qint64 SizeLimit = 0;  // KiB; 0 none
    QString Referer;
    QString Cookies;  // the owner's cookie text for the next request; emptied when used
    QString UserAgent;
    QString Accept;
    QString PostData;          // non-empty makes a POST; emptied when the transfer ends
    QString RawRequest;        // a whole header block for one request; emptied when used
    QStringList ExtraHeaders;  // "Name: value" lines added to every request
    QString IfModifiedSince;
    // A validator (ETag or Last-Modified) sent with every range: a changed file is then
    // answered whole (200) instead of a range of its new contents.
    QString IfRange;
    bool RangeFromZero = false;
    bool OpenEndedRange = false;
    int ProxyType = 0;
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    bool AutoResume = true;
    // FTP: the data connection is made by the client (passive) rather than by the server.
    bool PassiveFTP = true;
    // FTP: the control connection stays logged on after a transfer, for the next Start to the
    // same site with the same login (briefly: StartDelay + 1 s).
    bool ReuseFTPConnection = false;
    // FTP: the password of an anonymous log-on, an address in e-mail form.
    QString AnonymousPassword = QStringLiteral("guest@example.com");
    // A size the owner already knows (FTP skips asking for it); -1 unknown. Taken at Start.
    qint64 ExpectedSize = -1;
    // Where body bytes are read to, when the owner wants them in place: its free room, the
    // size of that in `room`. OnData then reports data in that room.
    std::function<char*(qint64* room)> BodyBuffer;

    // --- State ----------------------------------------------------------------------------
    bool Busy() const { return busy_; }
    bool Complete() const { return complete_; }
    qint64 CurPos() const { return curPos_; }
    qint64 Remaining() const { return remaining_; }
    int StatusCode() const { return statusCode_; }
    const QByteArray& Header() const { return header_; }
    // Header, parsed.
    const HttpResponseHeader& ResponseHeader() const { return responseHeader_; }
    int LastError() const { return lastError_; }
    int Phase() const { return opener_ && phase_ != kDelaying ? opener_->phase() : phase_; }
    // The server's certificate was refused: trying again cannot help.
    bool CertificateRefused() const { return certificateRefused_; }
    // The last final status line (completion, abort, time-out or error text).
    const QString& FinalText() const { return finalText_; }
    // Whether a range's end is sent to the server. Without it (FTP) a transfer runs until
    // the worker stops reading, so one request per section is cheapest; with it a section
    // may be asked for in parts.
    bool ClosedRanges() const;
    // Whether the TLS connection of the last transfer resumed an earlier session.
    bool ResumedTlsSession() const { return resumedTlsSession_; }
    // Framing bytes (chunk-size lines, line ends) that CurPos counted but no OnData carried,
    // since the transfer began; an owner that reads it may set it back to 0.
    qint64 ChunkedBytes = 0;

    // Begins a transfer; false when nothing was started (and nothing will be signalled).
    virtual bool Start(bool resume = false);
    // Ends the transfer at once: "Aborted. " + reason, or a completion line when everything
    // had arrived, and OnDone(kDoneStopped).
    virtual void Stop(const QString& reason);

signals:
    void OnHeader();
    void OnData(const char* data, qint64 length);
    void OnDone(int code);
    void OnStatus(const QString& text, int flags, int kind);

protected:
    // The state a transfer fills in; a subclass that plays transfers from a script (tests)
    // sets it as the network would.
    qint64 regetPos_ = 0;
    qint64 regetTo_ = 0;
    qint64 contentLength_ = 0;
    qint64 curPos_ = 0;
    qint64 remaining_ = kUnknown;
    bool busy_ = false;
    bool complete_ = false;
    bool headerDone_ = false;
    int statusCode_ = 200;
    int lastError_ = kNoError;
    // The answer's header as received (or as rewritten), and parsed with it.
    void setHeader(QByteArray text);

private:
    // Whether the transfer that emitted a signal is still the current one afterwards.
    class Guard {
    public:
        explicit Guard(THTTPClient* client) : client_(client), generation_(client->generation_) {}
        bool alive() const { return client_ && client_->generation_ == generation_; }

    private:
        QPointer<THTTPClient> client_;
        quint64 generation_;
    };

    static constexpr int kReadsPerEvent = 4;
    // Bytes asked from the socket per read: large enough to keep events few at full speed.
    static constexpr qint64 kReceiveBlockBytes = 256 * 1024;

    bool schemeSupported() const;
    int effectiveProxyType() const;
    bool ftpDirect() const;
    ConnectionRoute route() const;
    ConnectionOpener& opener();
    void dropOpener();
    void onOpened();
    void onOpenFailed(const ConnectionOpener::Problem& problem);
    void proxyFailure(int status, const QString& text, const QByteArray& reply);
    void sendRequest();
    // HTTP keep-alive: where a connection leads, whether this answer's connection may carry
    // the next request, and a fresh connection when a kept one turned out closed.
    QString routeKey() const;
    bool answerFromTheWire() const;
    void keepConnectionIfWhole();
    bool reopenAfterKeptConnectionClosed();
    // FTP (ftp_transfer.cpp): the session on the control connection, and the data connection
    // it asks for.
    void startFtp();
    FtpRequest ftpRequest() const;
    void attachFtp();
    QString ftpKey() const;
    bool startOnKeptFtp();
    void startFtpAfresh();
    void onFtpWantData(quint16 port);
    std::optional<quint16> listenForFtpData(const QHostAddress& local);
    void onFtpHeader(const QByteArray& text);
    void onFtpFinished(bool confirmed);
    void onFtpControlClosed();
    // `keep`: the transfer ended as the worker meant it to, and the session may stay logged
    // on for the next one.
    void dropFtp(bool keep = false);
    // Local files (local_file_transfer.cpp).
    void startLocalFile();
    void readLocalFile();
    void onReadable();
    // Where the next bytes are read to: the owner's own room for a plain body (`direct`),
    // else the worker's buffer; the room's size in `room`.
    char* readTarget(bool direct, qint64* room);
    void handleBytes(const char* data, qint64 length);
    void collectHeader(const char* data, qint64 length);
    void interpretHeader(const QByteArray& text, const char* rest, qint64 restLength);
    void handleBody(const char* data, qint64 length);
    void handleClose();
    void onTimer();
    void onTimeOutOfSilence();

    void status(const QString& text, int kind);
    void protocolText(const QString& text, int direction);
    void reportProgress(bool force);
    void armTimer(int ms);
    void armSilenceTimer();
    void finish();
    void fail(const QString& message, int error = kProtocolError);
    void end(int code);
    bool resumeAfterBreak(bool lengthRequired);
    bool sendCredentialsAndCookies() const;
    QString originOf(const TURLRec& url) const;
    bool sizeLimitPassed() const;
    QString statusLine() const;
    QString completionText(QStringView plainEnd, bool withStatus) const;

    HostResolver& resolver_;
    TURLRec url_;
    QString credentialsOrigin_;
    // The connection that carries the answer: the HTTP(S) connection, or FTP's data
    // connection (its control connection belongs to the session).
    std::unique_ptr<TcpChannel> channel_;
    // The last request's connection, while it may carry the next one.
    KeptConnection kept_;
    bool onKeptConnection_ = false;  // channel_ came from kept_: it may have closed meanwhile
    bool answerKeepsConnection_ = false;
    // Body bytes the server announced and has not yet sent; -1 when not counted.
    qint64 wireLeft_ = -1;
    // Opens the connections: looking up, connecting, tunnel and TLS.
    ConnectionOpener* opener_ = nullptr;
    FtpSession* ftp_ = nullptr;
    // The control connection of the last FTP transfer, while it may carry the next one.
    KeptFtpSession keptFtp_;
    // Sessions ending an aborted transfer in order; they delete themselves, or go with the worker.
    std::vector<QPointer<FtpSession>> closingFtp_;
    FtpActiveListener* listener_ = nullptr;  // active mode: waits for the server
    std::optional<FtpListingPage> listing_;
    LocalFileSource* localFile_ = nullptr;
    bool dataLeg_ = false;  // channel_ is (or becomes) FTP's data connection
    QHostAddress controlPeer_;
    bool certificateRefused_ = false;
    bool resumedTlsSession_ = false;
    QString finalText_;
    QTimer timer_;
    QElapsedTimer progressClock_;
    // Since the last data (or since reading began): the time-out counts silence from it.
    QElapsedTimer lastData_;
    std::vector<char> buffer_;

    bool suspend_ = false;
    bool readingHeld_ = false;

    bool resumed_ = false;
    bool transferOpen_ = false;  // a Start returned true and its OnDone has not come
    bool chunked_ = false;
    bool bodyStarted_ = false;
    int phase_ = kIdle;
    int attempts_ = 0;
    quint64 generation_ = 0;
    QByteArray header_;
    HttpResponseHeader responseHeader_;
    QByteArray request_;
    HeaderScanner scanner_;
    ChunkedDecoder chunkedDecoder_;
    // Radio in Ultravox frames (an ICY or HTTP answer of an "ultravox" type).
    std::unique_ptr<UltravoxFraming> ultravox_;
};

}  // namespace vantrel
