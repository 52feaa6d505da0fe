/*
 * Starts the user's dial and hang-up commands as detached processes. After dialling, timer_ counts
 * the wait down once a second before the connection is reported up. secondsLeft_ doubles as the
 * dialling state, so dial is ignored while a count-down runs. hangUp clears connected_ before
 * running its command, whether or not that command starts.
 */
#include "shell/external_dialer.h"

#include <QProcess>

#include "common/program_log.h"

namespace vantrel {

ExternalDialer::ExternalDialer(QObject* parent) : QObject(parent) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ExternalDialer::countDown);
}

bool ExternalDialer::run(const QString& command, QString* error) {
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty()) {
        if (error) *error = QStringLiteral("no command");
        return false;
    }
    const QString program = arguments.takeFirst();
    // Success means only that the program started: it runs detached and its exit status is never
    // seen.
    if (QProcess::startDetached(program, arguments)) return true;
    if (error) *error = program + QStringLiteral(": cannot be started");
    return false;
}

void ExternalDialer::dial(const QString& command, int waitSeconds) {
    if (dialling()) return;
    QString error;
    if (!run(command, &error)) {
        WriteProgramLog(QStringLiteral("External dialer: ") + error);
        emit failed(error);
        return;
    }
    // A negative wait counts as zero, and zero reports dialled at once without the timer. A wait
    // of 3 emits waiting(3), then waiting(2) and waiting(1) on ticks, and dialled on the third
    // tick.
    secondsLeft_ = std::max(waitSeconds, 0);
    if (secondsLeft_ == 0) {
        connected_ = true;
        emit dialled();
        return;
    }
    emit waiting(secondsLeft_);
    timer_.start();
}

void ExternalDialer::countDown() {
    if (--secondsLeft_ > 0) {
        emit waiting(secondsLeft_);
        return;
    }
    timer_.stop();
    connected_ = true;
    emit dialled();
}

void ExternalDialer::hangUp(const QString& command) {
    connected_ = false;
    QString error;
    // A failed hang-up is only logged; unlike a failed dial, no signal reports it.
    if (!run(command, &error)) WriteProgramLog(QStringLiteral("External hang-up: ") + error);
}

}  // namespace vantrel
