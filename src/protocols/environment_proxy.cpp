/*
 * Picks a proxy from environment variables: first the scheme's own variable, then all_proxy, with
 * no_proxy able to send the host direct. The proxy address found is turned into a ProxyChoice, and
 * an address that cannot be used yields nothing rather than an error.
 */
#include "protocols/environment_proxy.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace vantrel {

namespace {

QString variable(const QProcessEnvironment& environment, const QString& lower) {
    QString value = environment.value(lower).trimmed();
    // HTTP_PROXY is never read. Every other variable falls back to its upper-case name when the
    // lower-case one is empty or blank.
    if (value.isEmpty() && lower != QLatin1String("http_proxy"))
        value = environment.value(lower.toUpper()).trimmed();
    return value;
}

bool bypassed(const QString& host, const QString& noProxy) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QString name = host.toLower();
    // Entries are split on commas and whitespace and compared without regard to case.
    for (QString entry : noProxy.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (entry == QLatin1String("*")) return true;
        // "[::1]" and "host:port": the host part is what counts.
        if (entry.startsWith(QLatin1Char('[')) && entry.contains(QLatin1Char(']')))
            entry = entry.mid(1, entry.indexOf(QLatin1Char(']')) - 1);
        else if (entry.count(QLatin1Char(':')) == 1)
            entry = entry.section(QLatin1Char(':'), 0, 0);
        while (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
        // A bare IPv6 address has several colons and keeps them all. An entry made only of dots,
        // or "[]", ends up empty and is skipped.
        if (entry.isEmpty()) continue;
        if (name == entry) return true;
        const QHostAddress address(name);
        // Suffix matching applies only to names, not addresses: "dl.example.org" matches the entry
        // ".example.org:8080", which has become "example.org".
        if (address.isNull() && name.endsWith(QLatin1Char('.') + entry)) return true;
        // Addresses are compared as QHostAddress values, so two spellings of the same address
        // match.
        if (!address.isNull() && address == QHostAddress(entry)) return true;
    }
    return false;
}

}  // namespace

std::optional<ProxyChoice> ProxyFromEnvironment(const QString& scheme, const QString& host,
                                                const QProcessEnvironment& environment) {
    QString address = variable(environment, scheme.toLower() + QStringLiteral("_proxy"));
    if (address.isEmpty()) address = variable(environment, QStringLiteral("all_proxy"));
    if (address.isEmpty()) return std::nullopt;
    // no_proxy is consulted only once some proxy is named.
    if (bypassed(host, variable(environment, QStringLiteral("no_proxy")))) return std::nullopt;

    if (!address.contains(QStringLiteral("://"))) address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString kind = url.scheme().toLower();
    ProxyChoice proxy;
    if (kind == QLatin1String("http")) {
        proxy.type = 1;
    } else if (kind == QLatin1String("socks4") || kind == QLatin1String("socks4a")) {
        proxy.type = 2;
    } else if (kind == QLatin1String("socks5") || kind == QLatin1String("socks5h")) {
        proxy.type = 4;
    } else {
        // An https:// proxy would need TLS to the proxy itself: not spoken.
        return std::nullopt;
    }
    proxy.host = url.host();
    // The port used when the address gives none is 80 for an HTTP proxy and 1080 for the SOCKS
    // types.
    proxy.port = url.port(proxy.type == 1 ? 80 : 1080);
    // The login is fully decoded, so percent-escaped characters in it come back unescaped.
    proxy.user = url.userName(QUrl::FullyDecoded);
    proxy.password = url.password(QUrl::FullyDecoded);
    return proxy;
}

}  // namespace vantrel
