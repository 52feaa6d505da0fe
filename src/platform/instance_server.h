#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace vantrel {

// The running instance's end of the hand-off: it holds the instance lock in the user's
// private runtime folder and answers requests on the socket beside it. Only processes of the
// same user are heard; anyone else is cut off before a byte is read. A bounded number of
// connections is served at once; more are cut off at once.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    // Computes the answer to one request (kind and text of InstanceProtocol).
    using Handler = std::function<int(int kind, const QString& text)>;

    explicit InstanceServer(QObject* parent = nullptr);

    enum class Claim { kClaimed, kAlreadyRunning, kFailed };
    // Takes the instance lock in `folder` and listens there. kAlreadyRunning when another
    // live process holds the lock; kFailed (with error()) when the socket cannot be made.
    Claim claim(const QString& folder);

    // Listens on a socket at `path` without the lock. The socket file is the owner's alone
    // unless `anyUserMayConnect` (tests use that to show the peer check on its own).
    bool listenAt(const QString& path, bool anyUserMayConnect = false);

    // Requests that arrive before the handler (the program still starting: a splash screen
    // paints, so events run) wait for it and are answered then, in their order.
    void setHandler(Handler handler);
    const QString& error() const { return error_; }

signals:
    // A process of another user tried to hand something over.
    void peerRefused(unsigned int uid);

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);
    void answer(QLocalSocket* socket, int kind, const QString& text);

    struct Held {
        QPointer<QLocalSocket> socket;
        int kind;
        QString text;
    };

    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    Handler handler_;
    QList<Held> held_;
    QString error_;
    int open_ = 0;  // connections of the owner being served
};

}  // namespace vantrel
