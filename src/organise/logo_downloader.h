#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

namespace vantrel {

class THTTPClient;

// Fetches the icon of a site: "favicon.ico" at the site's address. Redirects are followed up
// to five times, to http and https addresses only; a body that is no image ("content-type"
// not image/...) or larger than 511,999 bytes is no icon. One request per object.
class TLogoDownloader : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 511999;
    static constexpr int kMaxRedirects = 5;
    static constexpr int kTimeOutMs = 30000;

    // `site` as the site manager shows it ("http://example.com/files"); without a scheme it
    // is taken as http.
    explicit TLogoDownloader(const QString& site, QObject* parent = nullptr);
    ~TLogoDownloader() override;

    // The address the request begins with.
    const QString& address() const { return address_; }
    // Begins the request; false (and no signal) when the address cannot be asked for.
    bool start();

signals:
    // The answer: the image's bytes, or `found` false when the site has no icon to give.
    void finished(const QByteArray& image, bool found);

private:
    bool request(const QString& address);
    void onHeader();
    void onData(const char* data, qint64 length);
    void onDone(int code);
    void finish(const QByteArray& image, bool found);

    QString address_;
    QString current_;
    std::unique_ptr<THTTPClient> client_;
    QByteArray buffer_;
    bool isImage_ = false;
    bool tooLarge_ = false;
    int status_ = 0;
    int redirects_ = 0;
    bool finished_ = false;
};

}  // namespace vantrel
