#pragma once

#include <QObject>
#include <QTimer>

namespace vantrel {

// The user's own programs that bring the connection up and down (UseExternalDialer,
// ExtDialerDial, ExtDialerHangup). A command is split into a program and its arguments as
// QProcess::splitCommand does and started directly, never through a shell, so whatever the
// setting holds reaches the program as the arguments it names.
class ExternalDialer : public QObject {
    Q_OBJECT

public:
    explicit ExternalDialer(QObject* parent = nullptr);

    // Starts `command` and waits `waitSeconds` for the connection; `dialled` follows. While
    // it waits, `waiting` tells the seconds left once a second.
    void dial(const QString& command, int waitSeconds);
    // The connection was brought up by the dialer and not hung up since.
    bool connected() const { return connected_; }
    bool dialling() const { return secondsLeft_ > 0; }
    void hangUp(const QString& command);

    // Starts a command detached; false (with the reason) when it could not be started.
    static bool run(const QString& command, QString* error = nullptr);

signals:
    void waiting(int secondsLeft);
    void dialled();
    void failed(const QString& error);

private:
    void countDown();

    QTimer timer_;
    int secondsLeft_ = 0;
    bool connected_ = false;
};

}  // namespace vantrel
