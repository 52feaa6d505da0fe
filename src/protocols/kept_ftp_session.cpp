/*
 * Holds one parked FTP session and its opener between transfers, through QPointers that become
 * null if either is deleted elsewhere. keep() closes whatever was held and starts a single-shot
 * timer whose expiry drops the new one. take() stops the timer and hands both out only when both
 * still exist, the key matches and the session can serve the next request; otherwise it drops
 * them.
 */
#include "protocols/kept_ftp_session.h"

#include "protocols/connection_opener.h"
#include "protocols/ftp_session.h"

namespace vantrel {

KeptFtpSession::KeptFtpSession() {
    idle_.setSingleShot(true);
    idle_.callOnTimeout([this] { drop(); });
}

KeptFtpSession::~KeptFtpSession() {
    drop();
}

void KeptFtpSession::keep(const Parked& parked, const QString& key, int idleMs) {
    drop();
    session_ = parked.session;
    opener_ = parked.opener;
    peer_ = parked.peer;
    key_ = key;
    idle_.start(idleMs);
}

std::optional<KeptFtpSession::Parked> KeptFtpSession::take(const QString& key,
                                                          const FtpRequest& next) {
    if (!session_ || !opener_ || key != key_ || !session_->canServe(next)) {
        drop();
        return std::nullopt;
    }
    idle_.stop();
    Parked parked{session_.data(), opener_.data(), peer_};
    // Clearing the pointers hands ownership to the caller, so a later drop() leaves this session
    // alone.
    session_.clear();
    opener_.clear();
    return parked;
}

void KeptFtpSession::drop() {
    idle_.stop();
    // Either may be inside a callback of its own when the worker lets go.
    if (session_) {
        session_->abandon();
        session_->deleteLater();
    }
    if (opener_) {
        opener_->cancel();
        opener_->deleteLater();
    }
    session_.clear();
    opener_.clear();
}

}  // namespace vantrel
