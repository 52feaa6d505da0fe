#pragma once

#include <QNetworkCookieJar>
#include <QString>

namespace vantrel {

// The program's own cookie store: cookies the servers set are kept per site and sent back
// to the sites they belong to. Cookies with an expiry date are kept in a file of mode 0600
// (they are as good as passwords); session cookies live only in memory.
class CookieStore : public QNetworkCookieJar {
    Q_OBJECT

public:
    explicit CookieStore(QString file = {}, QObject* parent = nullptr);
    ~CookieStore() override;

    // The store every connection uses; null: none, and no cookie is kept or sent but the
    // owner's own. Set and used in the event-loop thread; the setter keeps ownership, and a
    // store that is destroyed is no longer shared.
    static void setShared(CookieStore* store);
    static CookieStore* shared();

    // The "Cookie:" value for a request to `url` (empty when there is none).
    QString cookieHeaderFor(const QString& url) const;
    // Takes the "Set-Cookie:" values of a response from `url`.
    void storeFromResponse(const QString& url, const QList<QByteArray>& setCookieValues);

    bool load();
    bool save() const;

private:
    QString file_;
};

}  // namespace vantrel
