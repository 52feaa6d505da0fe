#pragma once

#include <QStringList>

#include "capture/ftp_folder.h"

namespace vantrel::test {

// An FTP connection that lists what the test hands it: it records what it was asked to open,
// with which login, and delivers a listing page or a failure when told.
class FakeFtpListing : public FtpListingSource {
public:
    void setHandlers(Handlers h) override { handlers = std::move(h); }
    bool start(const QString& address, const QString& user, const QString& password) override {
        started << address;
        logins << user + ":" + password;
        running = true;
        return true;
    }
    void stop() override {
        if (!running) return;
        running = false;
        handlers.closed(3);
    }
    bool busy() const override { return running; }
    // Ends the running listing with `page` (none: only the reason).
    void finish(const QByteArray& page, int reason = 1) {
        if (!page.isEmpty()) handlers.data(page);
        running = false;
        handlers.closed(reason);
    }

    Handlers handlers;
    QStringList started, logins;
    bool running = false;
};

}  // namespace vantrel::test
