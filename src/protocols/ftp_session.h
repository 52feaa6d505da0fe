#pragma once

#include <QByteArray>
#include <QDate>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "protocols/ftp_reply.h"

namespace vantrel {

class TcpChannel;

// What one FTP transfer is to fetch, taken from the worker when it starts.
struct FtpRequest {
    QString host;  // the site (also inside the user name for a site proxy)
    int port = 21;
    bool siteProxy = false;  // the proxy takes the site in the user name ("user@host:port")
    QString userName;        // empty: anonymous
    QString password;
    QString anonymousPassword;
    QString path;      // as the address keeps it (DecodeFTPArg turns it into bytes)
    QString dir;       // the folder part of the path
    QString fileName;  // the name part; empty for a folder
    bool directory = false;
    qint64 regetPos = 0;
    qint64 regetTo = 0;  // 0: to the end; negative: that many last bytes
    qint64 curPos = 0;
    bool resumed = false;
    qint64 expectedSize = -1;  // -1 unknown
    bool passive = true;
    bool autoResume = true;
    qint64 sizeLimitKiB = 0;
    bool extendedPassive = false;  // the control connection is IPv6: EPSV instead of PASV
    // The control connection may be kept for later transfers: the log-on folder is asked for
    // (PWD), so that a later transfer can change to its own folder from wherever it is.
    bool keep = false;
};

// The control connection of one FTP transfer: it logs on, changes to the file's folder,
// learns the size (and the date, for a transfer from the start), opens the data connection
// (passive, or active when the server refuses passive), restarts at the wanted position and
// retrieves the file or lists the folder. What the server says becomes the answer an HTTP
// server would give: a made-up header ("HTTP/1.0 200 OK", "206", "401", "404", "302") that the
// worker treats like any other, so that its owner handles FTP exactly like HTTP.
//
// The worker connects the control connection (directly, through a tunnel or to a site proxy)
// and every data connection the session asks for (wantData), and reads the data connection
// itself: the session only tells when the data is to be read (header) and whether the server
// confirmed its end (finished).
class FtpSession : public QObject {
    Q_OBJECT

public:
    explicit FtpSession(FtpRequest request, QDate today = QDate::currentDate(),
                        QObject* parent = nullptr);
    ~FtpSession() override;

    // Active mode: listens for the server's data connection on `local` (the control
    // connection's own address) and gives the port; nullopt when it cannot.
    std::function<std::optional<quint16>(const QHostAddress& local)> openListener;

    // The control connection is up; the server greets first.
    void begin(std::unique_ptr<TcpChannel> control);
    // The data connection asked for is up (passive), or the server connected (active).
    void dataOpened();
    // The data connection ended: the server's final reply decides whether all came.
    void dataEnded();
    // Closes both connections at once; no signal follows.
    void abandon();
    // Once the worker no longer needs the session: a transfer the server is still sending is
    // aborted (ABOR) and the server's reply awaited (a few seconds at most) before the control
    // connection closes, so that the server ends it in order rather than on a cut data
    // connection. True when the session closes later by itself (it then deletes itself and
    // signals nothing); false when there was nothing to abort and it is closed now.
    bool closeInOrder();
    // Keeps the logged-on control connection for another transfer instead of closing it: a
    // transfer the server is still sending is aborted, and its replies are skipped up to the
    // answer of a PWD sent behind the ABOR (the server may answer an ABOR with one reply or
    // two). False when the connection cannot carry another transfer; it is then closed.
    // A kept session signals nothing until it is reused.
    bool park();
    // Whether the kept connection can carry `next` now: still open, nothing unasked for came,
    // and `next`'s folder is the current one or reachable from the log-on folder.
    bool canServe(const FtpRequest& next) const;
    // Begins `next` on the kept connection (after the aborted transfer's replies, when they
    // are still coming): CWD only when the folder differs, then as after a log-on. Should the
    // connection fail before the made-up answer, reuseFailed is signalled instead of failed or
    // controlClosed: the same transfer on a new connection is expected to work.
    void reuse(FtpRequest next);
    // The size the transfer learned (SIZE, or the "150" reply); -1 unknown.
    qint64 expectedSize() const { return request_.expectedSize; }

    // The texts a server uses for a refused log-on, and for a missing file.
    static bool isLogonRefusal(QByteArrayView reply);
    static bool isMissingFile(QByteArrayView reply);

signals:
    void status(const QString& text, int kind);
    void protocolText(const QString& text, int direction);
    // A reply arrived: the connection is alive.
    void activity();
    // Asks for the data connection: passive, to `port` of the server the control connection
    // reached.
    void wantData(quint16 port);
    // The made-up answer; for 200 and 206 the data is to be read from now on.
    void header(const QByteArray& text);
    // The transfer cannot go on: the worker ends it with this text.
    void failed(const QString& text);
    // The size is above the limit.
    void sizeLimitExceeded();
    // The server's final reply after the data ended: `confirmed` is a 2xx.
    void finished(bool confirmed);
    // The server closed the control connection.
    void controlClosed();
    // A reused connection failed before its answer was made up: nothing reached the owner.
    void reuseFailed();

private:
    enum class Step {
        kGreeting,
        kUser,
        kPass,
        kPwd,
        kCwd,
        kSize,
        kMdtm,
        kType,
        kPasv,
        kPort,
        kRest,
        kRetr,
        kTransfer,
        kProbeFolder,
        kAborting,
        kDone,
        kSkipToFence,  // kept: skipping the aborted transfer's replies up to the PWD's
        kKept,         // kept and idle: any reply now is unasked for (a time-out notice)
    };

    void onReadable();
    void handle(const FtpReply& reply);
    void send(const QByteArray& command, const QByteArray& argument, const QString& announce,
              bool secret = false);
    void sendPassword(const FtpReply& reply);
    void afterLogon();
    void changeFolder();
    void beginReused();
    void connectionLost();
    void skipToFence(const FtpReply& reply);
    void afterFolder();
    void afterType();
    void queryDate();
    void setType();
    void requestDataConnection();
    void activeMode();
    void afterDataRequest();
    void retrieve();
    void onRetrieveReply(const FtpReply& reply);
    void maybeMakeHeader();
    void madeUp(const QByteArray& header);
    void fail(const QString& text);
    QByteArray target() const;

    FtpRequest request_;
    QDate today_;
    std::unique_ptr<TcpChannel> control_;
    FtpReplyReader reader_;
    Step step_ = Step::kGreeting;
    bool fullPath_ = false;        // the folder change failed: commands name the whole path
    bool sizeRefused_ = false;
    bool restartAccepted_ = false;
    bool controlReady_ = false;    // the server began sending (150)
    bool dataReady_ = false;       // the data connection is up
    bool headerMade_ = false;
    bool dataEnded_ = false;
    int finalReply_ = 0;           // the transfer's final reply code, once it came
    QByteArray lastModified_;      // "Last-Modified: ..." for the made-up header
    std::vector<FtpReply> pending_;
    // Keeping the connection: the log-on folder (from PWD; empty when unknown), the request
    // folder the session is in (nullopt when unknown: a probe changed into another one), and
    // whether the connection was logged on and is in a known state for another command.
    QByteArray home_;
    std::optional<QString> folder_;
    bool loggedOn_ = false;
    bool broken_ = false;
    bool reused_ = false;     // this transfer runs on a kept connection
    bool reuseQueued_ = false;  // reuse() came while the aborted transfer's replies were skipped
};

}  // namespace vantrel
