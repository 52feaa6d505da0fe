#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

namespace vantrel {

class ConnectionOpener;
class FtpSession;
struct FtpRequest;

// A worker's logged-on FTP control connection between two transfers, so that the sections a
// worker fetches one after another from the same site share one log-on. It holds at most one
// session, with the opener that knows where the session's data connections go, and only for
// a short while: an idle control connection holds one of the server's connection slots.
class KeptFtpSession {
public:
    struct Parked {
        FtpSession* session = nullptr;
        ConnectionOpener* opener = nullptr;  // may be null: the data connections' route is lost
        QHostAddress peer;                   // the address the control connection reached
    };

    KeptFtpSession();
    ~KeptFtpSession();
    KeptFtpSession(const KeptFtpSession&) = delete;
    KeptFtpSession& operator=(const KeptFtpSession&) = delete;

    // Keeps a session that park() accepted, for transfers named by `key`, for `idleMs`.
    void keep(const Parked& parked, const QString& key, int idleMs);
    // The kept session when it was kept under `key` and can carry `next`; the caller owns
    // what it gets. Whatever was kept is handed out or closed.
    std::optional<Parked> take(const QString& key, const FtpRequest& next);
    void drop();

private:
    QPointer<FtpSession> session_;
    QPointer<ConnectionOpener> opener_;
    QHostAddress peer_;
    QString key_;
    QTimer idle_;
};

}  // namespace vantrel
