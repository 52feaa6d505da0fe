/*
 * Uses a self-pipe. The signal handler writes the signal number as one byte into a nonblocking
 * pipe, and a QSocketNotifier on the read end lets the event loop drain those bytes and emit
 * received. The write end is kept in a file-scope variable because the handler has no object to
 * reach.
 */
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace vantrel {

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
int writeEnd = -1;

// Only async-signal-safe work here: one byte into the pipe.
extern "C" void forward(int signalNumber) {
    const auto byte = static_cast<unsigned char>(signalNumber);
    const int saved = errno;
    // With the pipe full, the nonblocking write fails instead of blocking inside the handler, and
    // that signal's byte is lost.
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // If the pipe cannot be made, no handler is installed and the default signal actions stay.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes restartable system calls that these signals interrupt resume, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kWatched)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (const int signalNumber : kWatched)
        std::signal(signalNumber, SIG_DFL);
    writeEnd = -1;
    notifier_.reset();
    for (const int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

void TerminationSignals::ignoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void TerminationSignals::drain() {
    unsigned char byte = 0;
    // Reads until the nonblocking pipe is empty, so several signals that arrive together each emit
    // once.
    while (::read(pipe_[0], &byte, 1) == 1)
        emit received(byte);
}

}  // namespace vantrel
