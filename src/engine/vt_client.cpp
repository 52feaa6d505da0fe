/*
 * Keeps the connection's hold reasons as bits of holds_: the worker is suspended on any hold and
 * resumed only once no bit is left. Also maps a section's open end (-1) onto the file's last byte.
 */
#include "engine/vt_client.h"

namespace vantrel {

TVTClient::TVTClient(std::unique_ptr<THTTPClient> worker, QString name)
    : worker_(std::move(worker)), name_(std::move(name)) {}

void TVTClient::hold(ReadHold reason) {
    holds_ |= static_cast<quint8>(reason);
    if (worker_) worker_->SetSuspend(true);
}

void TVTClient::release(ReadHold reason) {
    // Clearing a reason that was never set changes nothing; the worker resumes only if no other
    // bit remains.
    holds_ &= static_cast<quint8>(~static_cast<quint8>(reason));
    if (worker_ && holds_ == 0) worker_->SetSuspend(false);
}

void TVTClient::assign(qint64 base, qint64 end) {
    Base = base;
    End = end;
    NextPos = base;
    reportedPos = base;
    // Another part of the file may come at another pace.
    rate = 0;
    rateBytes = 0;
}

qint64 TVTClient::sectionEnd(qint64 fileLength) const {
    if (End >= 0) return End;
    return fileLength > 0 ? fileLength - 1 : -1;
}

bool TVTClient::sectionDone(qint64 fileLength) const {
    const qint64 end = sectionEnd(fileLength);
    return end >= 0 && NextPos > end;
}

qint64 TVTClient::requestEnd(qint64 fileLength) const {
    // A connection that is not working asks for nothing, so its end lies just before NextPos; a
    // working one whose RegetTo is 0 or less falls back to the section's end.
    if (!working) return NextPos - 1;
    const qint64 asked = worker_->RegetTo();
    return asked > 0 ? asked : sectionEnd(fileLength);
}

}  // namespace vantrel
