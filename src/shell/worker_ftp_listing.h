#pragma once

#include <memory>

#include "capture/ftp_folder.h"

namespace vantrel {

class THTTPClient;

// The FTP browser's connection: a connection worker that fetches a folder's listing page. The
// worker speaks FTP as it does for a download (passive or active, proxies, the made-up HTTP
// header); this class only turns its signals into the browser's handlers.
class WorkerFtpListing : public FtpListingSource {
public:
    WorkerFtpListing();
    ~WorkerFtpListing() override;

    void setHandlers(Handlers handlers) override;
    bool start(const QString& address, const QString& user, const QString& password) override;
    void stop() override;
    bool busy() const override;

private:
    void done(int code);

    std::unique_ptr<THTTPClient> worker_;
    Handlers handlers_;
};

}  // namespace vantrel
