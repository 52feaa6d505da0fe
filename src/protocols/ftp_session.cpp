/*
 * Drives one FTP retrieval over a control connection as a step machine and reports its outcome as
 * a made-up HTTP response. begin starts at the greeting, and onReadable hands each complete reply
 * to handle. handle acts on step_ and sends the next command: log-on, an optional PWD, CWD, TYPE,
 * SIZE, MDTM, then PASV/EPSV or PORT/EPRT, REST and finally RETR or LIST. The header is emitted
 * once both the retrieve reply and dataOpened have arrived, in either order. finished is emitted
 * once both the final reply and dataEnded have arrived. After a transfer, park keeps the
 * connection, canServe checks it and reuse starts the next request from a folder instead of a new
 * log-on.
 */
#include "protocols/ftp_session.h"

#include <QPointer>
#include <QTimer>

#include "protocols/ftp_active_listener.h"
#include "protocols/otp_md5.h"
#include "protocols/tcp_channel.h"
#include "protocols/url_rec.h"

namespace vantrel {

namespace {

// kReadBytes sizes onReadable's stack buffer. kProtocolSent and kProtocolReceived mark the
// direction for protocolText, and kInfo is the level passed with status.
constexpr qint64 kReadBytes = 16 * 1024;
constexpr int kProtocolSent = 1;
constexpr int kProtocolReceived = 2;
constexpr int kInfo = 0;
// How long an aborted transfer waits for the server's reply before the connection closes.
constexpr int kAbortReplyWaitMs = 5000;

// The text is lowered before searching, so every needle must be written in lowercase.
bool containsAny(QByteArrayView text, std::initializer_list<const char*> needles) {
    const QByteArray lower = text.toByteArray().toLower();
    for (const char* needle : needles)
        if (lower.contains(needle)) return true;
    return false;
}

}  // namespace

FtpSession::FtpSession(FtpRequest request, QDate today, QObject* parent)
    : QObject(parent), request_(std::move(request)), today_(today) {}

FtpSession::~FtpSession() = default;

// A refusal that mentions "only one session" is not taken as bad credentials, so no 401 is made up
// for it.
bool FtpSession::isLogonRefusal(QByteArrayView reply) {
    return containsAny(reply, {"cannot log in", "not logged in", "login incorrect", "bad password",
                               "password incorrect", "only anonymous logins are allowed"}) &&
           !containsAny(reply, {"only one session"});
}

bool FtpSession::isMissingFile(QByteArrayView reply) {
    return containsAny(reply, {"no such file", "directory not found",
                               "can only retrieve regular files", "prohibited file name"});
}

void FtpSession::begin(std::unique_ptr<TcpChannel> control) {
    control_ = std::move(control);
    connect(control_.get(), &TcpChannel::readable, this, &FtpSession::onReadable);
    // A failed write is handled exactly like a lost connection.
    connect(control_.get(), &TcpChannel::writeFailed, this, &FtpSession::connectionLost);
    step_ = Step::kGreeting;
    control_->setReading(true);
}

void FtpSession::abandon() {
    if (control_) control_->disconnect(this);
    control_.reset();
    step_ = Step::kDone;
}

void FtpSession::connectionLost() {
    // Both flags are read before abandon resets step_ and drops the connection.
    const bool kept = step_ == Step::kKept || step_ == Step::kSkipToFence;
    const bool beforeAnswer = reused_ && !headerMade_;
    abandon();
    if (kept && !reuseQueued_) return;  // parked: nobody listens
    // A reuse that had not yet produced a header reports reuseFailed; any other loss reports
    // controlClosed.
    if (beforeAnswer)
        emit reuseFailed();
    else
        emit controlClosed();
}

bool FtpSession::park() {
    // transferRunning means the retrieve reply came but the final reply has not; betweenCommands
    // means the last request is fully answered.
    const bool transferRunning = step_ == Step::kTransfer && finalReply_ == 0;
    const bool betweenCommands =
        step_ == Step::kDone || (step_ == Step::kTransfer && finalReply_ != 0);
    // Stopped before a reuse began: it stays as it was.
    if (control_ && (step_ == Step::kKept || step_ == Step::kSkipToFence)) {
        reused_ = false;
        reuseQueued_ = false;
        return true;
    }
    // Only a logged-on, unbroken session that is transferring or between commands can be parked;
    // any other session is dropped and false is returned.
    if (!control_ || !loggedOn_ || broken_ || (!transferRunning && !betweenCommands)) {
        abandon();
        return false;
    }
    reused_ = false;
    reuseQueued_ = false;
    if (!transferRunning) {
        step_ = Step::kKept;
        return true;
    }
    step_ = Step::kSkipToFence;
    // ABOR stops the transfer and PWD serves as a fence: its 257 reply marks the point after which
    // replies belong to the next request, which skipToFence waits for.
    control_->write("ABOR\r\nPWD\r\n");
    // The timer uses this as its context object, so it does not fire once the session is deleted.
    QTimer::singleShot(kAbortReplyWaitMs, this, [this] {
        if (step_ != Step::kSkipToFence) return;
        // The server did not answer in time: the connection's state is unknown.
        connectionLost();
    });
    return true;
}

bool FtpSession::canServe(const FtpRequest& next) const {
    // Only a parked session can serve. A session still waiting for its fence also can, because the
    // reuse is then queued.
    if (!control_ || (step_ != Step::kKept && step_ != Step::kSkipToFence)) return false;
    if (step_ == Step::kKept && !control_->idleAndOpen()) return false;
    // Either the current folder is the one wanted, or the log-on folder is known and beginReused
    // can reach any folder from it with an absolute CWD.
    return (folder_ && *folder_ == next.dir) || !home_.isEmpty();
}

void FtpSession::reuse(FtpRequest next) {
    // keep decided after log-on whether home_ was learned, so it belongs to the connection and
    // carries over to the new request.
    const bool keepHome = request_.keep;
    // The next section of the same file: its size was learned moments ago.
    if (next.expectedSize < 0 && !next.directory && next.path == request_.path)
        next.expectedSize = request_.expectedSize;
    request_ = std::move(next);
    request_.keep = keepHome;
    // Only per-request state is reset; loggedOn_, home_ and folder_ describe the connection and
    // stay.
    fullPath_ = false;
    sizeRefused_ = false;
    restartAccepted_ = false;
    controlReady_ = false;
    dataReady_ = false;
    headerMade_ = false;
    dataEnded_ = false;
    finalReply_ = 0;
    lastModified_.clear();
    pending_.clear();
    reused_ = true;
    if (!control_) {
        // The signal is queued so it reaches the owner after reuse has returned, not during the
        // call.
        QMetaObject::invokeMethod(this, &FtpSession::reuseFailed, Qt::QueuedConnection);
        return;
    }
    if (step_ == Step::kSkipToFence) {
        // The fence reply has not come yet; skipToFence calls beginReused when it does.
        reuseQueued_ = true;
        return;
    }
    beginReused();
}

void FtpSession::beginReused() {
    reuseQueued_ = false;
    // Already in the wanted folder, the request goes straight to TYPE.
    if (folder_ && *folder_ == request_.dir) {
        afterFolder();
        return;
    }
    // From wherever the last transfer left the session: the folder named from the log-on
    // folder, as a new log-on would have reached it.
    QByteArray folder = home_;
    if (!request_.dir.isEmpty()) {
        const QByteArray relative = DecodeFTPArg(request_.dir);
        // Example: home "/home/u" and dir "pub" give "/home/u/pub", home "/" gives "/pub", and an
        // absolute dir is used as it is.
        folder = relative.startsWith('/') ? relative
                 : folder.endsWith('/')   ? folder + relative
                                          : folder + '/' + relative;
    }
    step_ = Step::kCwd;
    send("CWD", folder, QStringLiteral("Changing directory..."));
}

void FtpSession::skipToFence(const FtpReply& reply) {
    if (reply.code != 257) {
        // The aborted transfer's "426", the ABOR's own "225"/"226": skipped. A refusal of
        // the PWD leaves the connection's state unknown.
        if (reply.type() == 5) connectionLost();
        return;
    }
    // The PWD's 257 is the fence: every reply of the aborted transfer has been read, so the
    // session is parked again and a queued reuse starts.
    step_ = Step::kKept;
    if (reuseQueued_) beginReused();
}

bool FtpSession::closeInOrder() {
    // Only a transfer still waiting for its final reply is aborted in order; otherwise the
    // connection is dropped at once and false is returned.
    if (!control_ || step_ != Step::kTransfer || finalReply_ != 0) {
        abandon();
        return false;
    }
    step_ = Step::kAborting;
    control_->write("ABOR\r\n");
    // Whether or not the server answers, the session is dropped and deleted when the wait ends;
    // the kAborting case in handle may do it sooner.
    QTimer::singleShot(kAbortReplyWaitMs, this, [this] {
        abandon();
        deleteLater();
    });
    return true;
}

void FtpSession::onReadable() {
    // The worker may abandon the session from inside any signal: `control_` tells.
    const QPointer<FtpSession> self(this);
    char buffer[kReadBytes];
    while (control_) {
        const qint64 n = control_->read(buffer, kReadBytes);
        // Nothing more to read for now; the next readable signal resumes the loop.
        if (n == TcpChannel::kNothingYet) return;
        if (n == TcpChannel::kClosed || n == TcpChannel::kFailed) {
            connectionLost();
            return;
        }
        std::vector<FtpReply> replies;
        // A reader failure is final: fail marks the session broken, so park will not keep its
        // connection.
        if (!reader_.feed(QByteArrayView(buffer, n), replies)) {
            fail(QStringLiteral("The server's reply is not FTP or too long."));
            return;
        }
        for (const FtpReply& reply : replies) {
            emit protocolText(QString::fromLatin1(reply.text), kProtocolReceived);
            // Any emit may delete the session or drop the connection, so both are checked after
            // each one.
            if (!self || !control_) return;
            emit activity();
            if (!self || !control_) return;
            handle(reply);
            if (!self || !control_) return;
        }
    }
}

void FtpSession::send(const QByteArray& command, const QByteArray& argument,
                      const QString& announce, bool secret) {
    // A name from a link, a login or a server must never end the command early.
    if (argument.contains('\r') || argument.contains('\n') || argument.contains('\0')) {
        fail(QStringLiteral("The %1 command's argument holds a line break or a zero byte.")
                 .arg(QString::fromLatin1(command)));
        return;
    }
    const QPointer<FtpSession> self(this);
    if (!announce.isEmpty()) {
        emit status(announce, kInfo);
        if (!self || !control_) return;
    }
    const QByteArray line = argument.isEmpty() ? command : command + ' ' + argument;
    control_->write(line + "\r\n");
    // For a secret argument only the command name and stars are logged, so a password never
    // reaches protocolText.
    emit protocolText(secret ? QString::fromLatin1(command) + QStringLiteral(" ****")
                             : QString::fromUtf8(line),
                      kProtocolSent);
}

QByteArray FtpSession::target() const {
    // fullPath_ is set after a failed CWD, and the file is then named by its whole path.
    return DecodeFTPArg(fullPath_ ? request_.path : request_.fileName);
}

void FtpSession::fail(const QString& text) {
    step_ = Step::kDone;
    broken_ = true;
    // A reused connection that fails before its header reports reuseFailed in place of failed and
    // drops the connection.
    if (reused_ && !headerMade_) {
        abandon();
        emit reuseFailed();
        return;
    }
    emit failed(text);
}

void FtpSession::madeUp(const QByteArray& header) {
    // step_ becomes kDone, so replies that arrive after the made-up answer are ignored.
    step_ = Step::kDone;
    emit this->header(header);
}

void FtpSession::handle(const FtpReply& reply) {
    const int type = reply.type();
    switch (step_) {
        case Step::kGreeting: {
            if (type == 1) return;  // "120 ready in a while"
            if (type != 2) {
                fail(QStringLiteral("FTP server access denied."));
                return;
            }
            QString user = request_.userName.isEmpty() ? QStringLiteral("anonymous")
                                                       : request_.userName;
            // Through a site proxy the user becomes "name@host", with ":port" added when the port
            // is not 21.
            if (request_.siteProxy) {
                user += QLatin1Char('@') + request_.host;
                if (request_.port != 21) user += QLatin1Char(':') + QString::number(request_.port);
            }
            step_ = Step::kUser;
            send("USER", user.toUtf8(), QStringLiteral("Logging on..."));
            return;
        }
        case Step::kUser:
            // A 3xx reply asks for a password; a 2xx reply means the log-on needed none.
            if (type == 3) {
                sendPassword(reply);
            } else if (type == 2) {
                afterLogon();
            } else if (isLogonRefusal(reply.text)) {
                madeUp("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"FTP " +
                       request_.host.toUtf8() + "\"\r\n\r\n");
            } else {
                fail(QStringLiteral("User access denied."));
            }
            return;
        case Step::kPass:
            if (type == 2) {
                afterLogon();
            } else if (type != 3 && isLogonRefusal(reply.text)) {
                madeUp("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"FTP " +
                       request_.host.toUtf8() + "\"\r\n\r\n");
            } else {
                fail(QStringLiteral("Logon failed."));
            }
            return;
        case Step::kPwd:
            // A refused or unreadable PWD leaves home_ empty, and canServe then allows reuse only
            // for the same folder.
            home_ = type == 2 ? ParsePwdReply(reply.text) : QByteArray();
            changeFolder();
            return;
        case Step::kCwd:
            if (reused_ && !reply.ok()) {
                // The folder a new log-on reaches may differ: try that.
                fail(QStringLiteral("Change directory failed."));
                return;
            }
            // folder_ records where the server now is, so a reuse for the same dir can skip the
            // CWD.
            if (reply.ok()) folder_ = request_.dir;
            if (!reply.ok()) {
                // Some servers let a file be fetched by its path but not the folder be entered.
                emit status(QStringLiteral("Change directory failed."), kInfo);
                // status may have dropped the connection.
                if (!control_) return;
                fullPath_ = true;
            }
            afterFolder();
            return;
        case Step::kSize:
            if (const auto size = type == 2 ? ParseSizeReply(reply.text) : std::nullopt) {
                request_.expectedSize = *size;
                emit status(QStringLiteral("Length=%1.").arg(*size), kInfo);
                if (!control_) return;
                // Example: a limit of 100 KiB is 102400 bytes, so a size of 102401 stops the
                // request before any data connection is asked for.
                if (request_.sizeLimitKiB > 0 && request_.sizeLimitKiB * 1024 < *size) {
                    step_ = Step::kDone;
                    emit sizeLimitExceeded();
                    return;
                }
            } else {
                // Fetched without a known size: its end is the server's final reply.
                sizeRefused_ = true;
            }
            queryDate();
            return;
        case Step::kMdtm:
            if (type == 2) {
                const QByteArray date = ParseMdtmReply(reply.text);
                // The line is stored with its "\r\n" ready for maybeMakeHeader to copy in.
                if (!date.isEmpty()) lastModified_ = "Last-Modified: " + date + "\r\n";
            }
            requestDataConnection();
            return;
        case Step::kType:
            if (!reply.ok()) {
                fail(request_.directory || request_.expectedSize < 0
                         ? QStringLiteral("ASCII mode failed.")
                         : QStringLiteral("Binary mode failed."));
                return;
            }
            afterType();
            return;
        case Step::kPasv: {
            // A reply other than 2xx, or one whose port cannot be read, leads to active mode.
            const auto port = type != 2                   ? std::nullopt
                              : request_.extendedPassive ? ParseEpsvPort(reply.text)
                                                         : ParsePasvPort(reply.text);
            if (!port) {
                emit status(QStringLiteral("Passive mode failed. Trying active mode."), kInfo);
                if (!control_) return;
                activeMode();
                return;
            }
            // wantData passes on only the port; the commands go on without waiting for the data
            // connection.
            emit wantData(*port);
            if (!control_) return;
            afterDataRequest();
            return;
        }
        case Step::kPort:
            if (type != 2) {
                fail(QStringLiteral("Port setting failed."));
                return;
            }
            afterDataRequest();
            return;
        case Step::kRest:
            if (reply.ok()) {
                // The made-up header will then be a 206 that starts at curPos.
                restartAccepted_ = true;
            } else if (request_.autoResume) {
                fail(QStringLiteral("Reget is not supported."));
                return;
            } else {
                // From the start: the made-up answer says 200, which tells the owner.
                emit status(QStringLiteral("Reget is not supported."), kInfo);
                if (!control_) return;
                request_.curPos = 0;
            }
            retrieve();
            return;
        case Step::kRetr:
            onRetrieveReply(reply);
            return;
        case Step::kTransfer:
            // Preliminary replies during a transfer are ignored.
            if (type == 1) return;
            finalReply_ = reply.code;
            // An error before the header becomes a failure. After the header is out, only
            // finished(false) can report it.
            if (!headerMade_ && type != 2) {
                fail(QStringLiteral("Data receive failed."));
                return;
            }
            // Both the final reply and the end of the data are needed; whichever arrives second
            // emits finished, here or in dataEnded.
            if (dataEnded_) {
                step_ = Step::kDone;
                emit finished(type == 2);
            }
            return;
        case Step::kProbeFolder:
            if (type == 2) {
                // The path is a folder, so the answer redirects to it with "/" added; folder_ is
                // reset because the probing CWD changed the server's folder.
                folder_.reset();
                madeUp("HTTP/1.0 302 Moved\r\nLocation: " + request_.path.toUtf8() + "/\r\n\r\n");
            } else {
                madeUp("HTTP/1.0 404 Not Found\r\n\r\n");
            }
            return;
        case Step::kAborting:
            // "426" ends the transfer; the ABOR's own reply follows.
            if (type == 4) return;
            // Any other reply, such as the ABOR's own, ends the session.
            abandon();
            deleteLater();
            return;
        case Step::kSkipToFence:
            skipToFence(reply);
            return;
        case Step::kKept:
            // Unasked for: a server closing idle connections says so first.
            connectionLost();
            return;
        case Step::kDone:
            return;
    }
}

void FtpSession::sendPassword(const FtpReply& reply) {
    QByteArray password = request_.password.toUtf8();
    if (request_.userName.isEmpty() && password.isEmpty())
        password = request_.anonymousPassword.toUtf8();
    // When the reply carries an OTP MD5 challenge, the password is replaced by the one-time answer
    // computed from it.
    if (const auto challenge = FindOtpMd5Challenge(reply.text))
        password = OtpMd5Password(*challenge, password);
    step_ = Step::kPass;
    send("PASS", password, QStringLiteral("Sending password..."), true);
}

void FtpSession::afterLogon() {
    loggedOn_ = true;
    // An empty folder_ stands for the log-on folder and matches a request whose dir is empty.
    folder_ = QString();
    // With keep, PWD first learns the log-on folder so that a later reuse can reach any folder
    // from it.
    if (!request_.keep) {
        changeFolder();
        return;
    }
    step_ = Step::kPwd;
    send("PWD", {}, QString());
}

void FtpSession::changeFolder() {
    if (request_.dir.isEmpty()) {
        afterFolder();
        return;
    }
    step_ = Step::kCwd;
    send("CWD", DecodeFTPArg(request_.dir), QStringLiteral("Changing directory..."));
}

void FtpSession::afterFolder() {
    // The type first: servers tell a binary file's size only in binary mode.
    setType();
}

void FtpSession::afterType() {
    // SIZE is asked only for a file whose size is unknown; reuse fills the size in for the next
    // section of the same file.
    if (!request_.directory && request_.expectedSize < 0) {
        step_ = Step::kSize;
        send("SIZE", target(), QStringLiteral("Getting file length..."));
        return;
    }
    queryDate();
}

void FtpSession::queryDate() {
    // Only a transfer from the start tells the file's date to its owner.
    if (!request_.directory && request_.regetPos == 0 && !request_.resumed) {
        step_ = Step::kMdtm;
        send("MDTM", target(), QString());
        return;
    }
    requestDataConnection();
}

void FtpSession::setType() {
    step_ = Step::kType;
    if (request_.directory)
        send("TYPE", "A", QStringLiteral("Setting ASCII mode..."));
    else
        send("TYPE", "I", QStringLiteral("Setting binary connection..."));
}

void FtpSession::requestDataConnection() {
    if (!request_.passive) {
        activeMode();
        return;
    }
    step_ = Step::kPasv;
    send(request_.extendedPassive ? "EPSV" : "PASV", {}, QStringLiteral("Requesting passive mode..."));
}

// The server connects to us: to a port of the address our control connection has.
void FtpSession::activeMode() {
    request_.passive = false;
    // openListener is a callback set from outside and may drop the connection, hence the check
    // after it; the local address is read before it is called.
    const QHostAddress local = control_->localAddress();
    const std::optional<quint16> port = openListener ? openListener(local) : std::nullopt;
    if (!control_) return;
    if (!port) {
        fail(QStringLiteral("Cannot create data socket."));
        return;
    }
    step_ = Step::kPort;
    // EPRT carries the address family ("|2|" for IPv6), which PORT's comma form cannot.
    if (request_.extendedPassive)
        send("EPRT", FtpEprtArgument(local, *port), QStringLiteral("Setting port..."));
    else
        send("PORT", FtpPortArgument(local, *port), QStringLiteral("Setting port..."));
}

void FtpSession::afterDataRequest() {
    if (request_.directory) {
        step_ = Step::kRetr;
        send("LIST", fullPath_ ? DecodeFTPArg(request_.path) : QByteArray(),
             QStringLiteral("Starting transfer..."));
        return;
    }
    // A negative regetTo asks for the last bytes: -100 on a 1000-byte file gives curPos 900, and
    // only when fewer bytes are asked for than the file holds.
    const qint64 size = request_.expectedSize;
    // The last bytes of the file.
    if (request_.regetTo < 0 && size > 0 && -request_.regetTo < size)
        request_.curPos = size + request_.regetTo;
    // Without a known size no position can be told in a made-up answer: from the start.
    if (size <= 0) request_.curPos = 0;
    // REST is sent only when a position remains, and its reply decides restartAccepted_.
    if (request_.curPos > 0) {
        step_ = Step::kRest;
        send("REST", QByteArray::number(request_.curPos),
             QStringLiteral("Restarting from %1.").arg(request_.curPos));
        return;
    }
    retrieve();
}

void FtpSession::retrieve() {
    step_ = Step::kRetr;
    send("RETR", target(), QStringLiteral("Starting transfer..."));
}

void FtpSession::onRetrieveReply(const FtpReply& reply) {
    const int type = reply.type();
    if (type == 1 || type == 2) {
        // When SIZE gave nothing, the "(N bytes)" of the 150 reply can still give the size.
        if (type == 1 && !request_.directory && request_.expectedSize <= 0) {
            if (const auto size = ParseOpeningSize(reply.text)) {
                request_.expectedSize = *size;
                emit status(QStringLiteral("Length=%1.").arg(*size), kInfo);
                if (!control_) return;
                if (request_.sizeLimitKiB > 0 && request_.sizeLimitKiB * 1024 < *size) {
                    step_ = Step::kDone;
                    emit sizeLimitExceeded();
                    return;
                }
            }
        }
        step_ = Step::kTransfer;
        controlReady_ = true;
        // A 2xx here means this reply already is the final one.
        if (type == 2) finalReply_ = reply.code;
        maybeMakeHeader();
        return;
    }
    const bool permanent = type == 5;
    // Permanent refusals are sorted: a missing file gives 404, a folder named without "/" gives a
    // 302, a file of unknown size is probed as a folder, and anything else fails.
    if (permanent && isMissingFile(reply.text)) {
        madeUp("HTTP/1.0 404 Not Found\r\n\r\n");
    } else if (permanent && containsAny(reply.text, {"not a plain file"}) &&
               !request_.path.endsWith(QLatin1Char('/'))) {
        madeUp("HTTP/1.0 302 Moved\r\nLocation: " + request_.path.toUtf8() + "/\r\n\r\n");
    } else if (permanent && sizeRefused_ && !request_.directory) {
        // Neither a size nor the file: a folder named like a file, or nothing at all.
        step_ = Step::kProbeFolder;
        send("CWD", DecodeFTPArg(request_.path), QString());
    } else {
        fail(QStringLiteral("Data receive failed."));
    }
}

void FtpSession::dataOpened() {
    dataReady_ = true;
    maybeMakeHeader();
}

void FtpSession::dataEnded() {
    dataEnded_ = true;
    // If the final reply came first, the end of the data completes the request now.
    if (finalReply_ != 0 && step_ != Step::kDone) {
        step_ = Step::kDone;
        emit finished(finalReply_ / 100 == 2);
    }
}

void FtpSession::maybeMakeHeader() {
    // Waits for both the retrieve reply and the open data connection, which may arrive in either
    // order; the header is made only once.
    if (headerMade_ || !controlReady_ || !dataReady_) return;
    headerMade_ = true;
    // A listing has no size, so it gets no Content-Length.
    const qint64 size = request_.directory ? 0 : request_.expectedSize;
    const qint64 position = request_.curPos;
    bool partial = restartAccepted_;
    // A range from byte 0 counts as partial too: it tells the owner that ranges work.
    if (request_.regetPos == 0 && request_.regetTo > 0) partial = true;
    qint64 length = 0;
    qint64 rangeEnd = size - 1;
    if (size > 0) {
        // Example: size 1000 with curPos 400 and REST accepted gives a length of 600.
        length = partial && position > 0 ? size - position : size;
        // An upper bound inside the file shortens the answer: size 1000, curPos 400 and regetTo
        // 699 give 600 − 300 = 300 bytes and "bytes 400-699/1000".
        if (partial && request_.regetTo > 0 && request_.regetTo + 1 < size) {
            length -= size - request_.regetTo - 1;
            rangeEnd = request_.regetTo;
        }
    }
    // 206 is used only for a partial answer with a known size; everything else, including a
    // refused REST, answers 200.
    const int code = partial && size > 0 && rangeEnd > 0 ? 206 : 200;
    QByteArray type = "application/ftp-data";
    if (request_.directory) {
        type = "text/html";
    } else if (const qsizetype dot = request_.fileName.lastIndexOf(QLatin1Char('.'));
               dot >= 0 && request_.fileName.mid(dot).contains(QStringLiteral("htm"), Qt::CaseInsensitive)) {
        type = "text/html";
    }
    QByteArray text = "HTTP/1.0 " + QByteArray::number(code) + " OK\r\n" + lastModified_;
    if (length > 0) text += "Content-Length: " + QByteArray::number(length) + "\r\n";
    text += "Content-type: " + type + "\r\n";
    if (code == 206)
        text += "Content-Range: bytes " + QByteArray::number(position) + '-' +
                QByteArray::number(rangeEnd) + '/' + QByteArray::number(size) + "\r\n";
    text += "\r\n";
    emit header(text);
}

}  // namespace vantrel
