/*
 * Keeps cookies in a QNetworkCookieJar, builds Cookie header values from them and takes in
 * Set-Cookie values. Cookies that expire are saved to file_ one per line. One store can be
 * registered as the shared one through a plain static pointer that it does not own, and destroying
 * that store clears the pointer.
 */
#include "protocols/cookie_store.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QUrl>

#include "platform/atomic_file.h"

namespace vantrel {

namespace {

CookieStore* sharedStore = nullptr;

}  // namespace

void CookieStore::setShared(CookieStore* store) {
    sharedStore = store;
}

CookieStore* CookieStore::shared() {
    return sharedStore;
}

CookieStore::CookieStore(QString file, QObject* parent)
    : QNetworkCookieJar(parent), file_(std::move(file)) {}

CookieStore::~CookieStore() {
    if (sharedStore == this) sharedStore = nullptr;
}

QString CookieStore::cookieHeaderFor(const QString& url) const {
    QStringList pairs;
    // Each cookie contributes only name=value, and the pairs are joined with "; ". No matching
    // cookie gives an empty string.
    for (const QNetworkCookie& cookie : cookiesForUrl(QUrl(url)))
        pairs << QString::fromUtf8(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    return pairs.join(QStringLiteral("; "));
}

void CookieStore::storeFromResponse(const QString& url, const QList<QByteArray>& setCookieValues) {
    QList<QNetworkCookie> cookies;
    // One header value may hold several cookies; the jar's own checks against url decide which are
    // kept.
    for (const QByteArray& value : setCookieValues)
        cookies << QNetworkCookie::parseCookies(value);
    setCookiesFromUrl(cookies, QUrl(url));
}

bool CookieStore::load() {
    QFile file(file_);
    // A missing file is not an error, and the store simply starts empty.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    QList<QNetworkCookie> cookies;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One cookie per line, as save() writes them. Expired cookies are dropped, and setAllCookies
    // replaces everything the store held.
    for (const QByteArray& line : file.readAll().split('\n')) {
        for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(line))
            if (cookie.expirationDate() > now) cookies << cookie;
    }
    setAllCookies(cookies);
    return true;
}

bool CookieStore::save() const {
    if (file_.isEmpty()) return true;
    QByteArray text;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie& cookie : allCookies()) {
        if (cookie.isSessionCookie() || cookie.expirationDate() <= now) continue;
        text += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    }
    // Nothing to keep and nothing kept before: no file, and no folder needed for one.
    if (text.isEmpty() && !QFile::exists(file_)) return true;
    // An emptied list still overwrites an existing file, so cookies that expired or were removed
    // disappear from disk too.
    return writeFileAtomically(file_, text, 0600);
}

}  // namespace vantrel
