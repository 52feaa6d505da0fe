#include "shell/proxy_detection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace vantrel {

namespace {

constexpr int kHttpType = 1, kSocks4Type = 2, kSocks5Type = 3;
constexpr size_t kHttp = 0, kRtsp = 1, kFtp = 2;

// "host:port", "http://user:password@host:port/" or "socks5h://host:port" as a page's proxy.
std::optional<OptionsValues::Proxy> proxyFromAddress(QString text) {
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (!text.contains(QLatin1StringView("://"))) text.prepend(QStringLiteral("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    int type = kHttpType;
    if (scheme.startsWith(QLatin1StringView("socks5")) || scheme == QLatin1StringView("socks"))
        type = kSocks5Type;
    else if (scheme.startsWith(QLatin1StringView("socks4")))
        type = kSocks4Type;
    const int port = url.port(scheme.startsWith(QLatin1StringView("socks")) ? 1080 : 80);
    return OptionsValues::Proxy{type, url.host(), QString::number(port), url.userName(),
                                url.password()};
}

void fill(ProxyDetection& detection, size_t page,
          const std::optional<OptionsValues::Proxy>& proxy) {
    if (!proxy || detection.found[page]) return;
    detection.proxies[page] = *proxy;
    detection.found[page] = true;
    detection.kind = ProxyDetection::kProxies;
}

void fillFromHttp(ProxyDetection& detection, const std::optional<OptionsValues::Proxy>& proxy) {
    fill(detection, kHttp, proxy);
    fill(detection, kRtsp, proxy);
}

void fillAll(ProxyDetection& detection, const std::optional<OptionsValues::Proxy>& proxy) {
    for (size_t page = 0; page < 3; ++page)
        fill(detection, page, proxy);
}

std::optional<OptionsValues::Proxy> hostAndPort(const QString& host, const QString& port,
                                                int type) {
    if (host.trimmed().isEmpty() || port.toInt() <= 0) return std::nullopt;
    return OptionsValues::Proxy{type, host.trimmed(), port.trimmed(), {}, {}};
}

}  // namespace

void ProxyDetection::applyTo(OptionsValues& values) const {
    if (kind == kNoProxy)
        for (OptionsValues::Proxy& proxy : values.proxies)
            proxy.typeIndex = 0;
    if (kind != kProxies) return;
    for (size_t page = 0; page < 3; ++page)
        if (found[page]) values.proxies[page] = proxies[page];
}

ProxyDetection detectProxyFromEnvironment(const QProcessEnvironment& environment) {
    const auto read = [&](const char* name) {
        const QString lower = QString::fromLatin1(name);
        const QString value = environment.value(lower);
        return value.isEmpty() ? environment.value(lower.toUpper()) : value;
    };
    ProxyDetection detection;
    fillFromHttp(detection, proxyFromAddress(read("http_proxy")));
    fillFromHttp(detection, proxyFromAddress(read("https_proxy")));
    fill(detection, kFtp, proxyFromAddress(read("ftp_proxy")));
    fillAll(detection, proxyFromAddress(read("all_proxy")));
    return detection;
}

ProxyDetection detectProxyFromGnome(const QString& settingsList) {
    // Lines of "org.gnome.system.proxy.http host 'proxy.lan'".
    QHash<QString, QString> values;
    static const QRegularExpression line(
        QStringLiteral(R"(^org\.gnome\.system\.proxy(\.\w+)?\s+(\S+)\s+(.*)$)"));
    for (const QString& text : settingsList.split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text.trimmed());
        if (!match.hasMatch()) continue;
        QString value = match.captured(3).trimmed();
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        values.insert(match.captured(1).mid(1) + u'/' + match.captured(2), value);
    }
    ProxyDetection detection;
    const QString mode = values.value(QStringLiteral("/mode"));
    if (mode == QLatin1StringView("none")) {
        detection.kind = ProxyDetection::kNoProxy;
    } else if (mode == QLatin1StringView("auto")) {
        detection.kind = ProxyDetection::kScript;
        detection.script = values.value(QStringLiteral("/autoconfig-url"));
    } else if (mode == QLatin1StringView("manual")) {
        const auto proxy = [&](const QString& kind, int type) {
            return hostAndPort(values.value(kind + QStringLiteral("/host")),
                               values.value(kind + QStringLiteral("/port")), type);
        };
        fillFromHttp(detection, proxy(QStringLiteral("http"), kHttpType));
        fillFromHttp(detection, proxy(QStringLiteral("https"), kHttpType));
        fill(detection, kFtp, proxy(QStringLiteral("ftp"), kHttpType));
        fillAll(detection, proxy(QStringLiteral("socks"), kSocks5Type));
        if (detection.kind == ProxyDetection::kNothing) detection.kind = ProxyDetection::kNoProxy;
    }
    return detection;
}

ProxyDetection detectProxyFromKde(const QString& kioslavercPath) {
    QSettings file(kioslavercPath, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Proxy Settings"));
    ProxyDetection detection;
    // KDE writes "http://host:port" or "host port".
    const auto proxy = [&file](const char* key) {
        QString text = file.value(QString::fromLatin1(key)).toString().trimmed();
        const qsizetype blank = text.lastIndexOf(u' ');
        if (blank > 0) text = text.left(blank) + u':' + text.mid(blank + 1);
        return proxyFromAddress(text);
    };
    switch (file.value(QStringLiteral("ProxyType"), 0).toInt()) {
        case 0:
            detection.kind = ProxyDetection::kNoProxy;
            break;
        case 1:
            fillFromHttp(detection, proxy("httpProxy"));
            fillFromHttp(detection, proxy("httpsProxy"));
            fill(detection, kFtp, proxy("ftpProxy"));
            if (auto socks = proxy("socksProxy")) {
                socks->typeIndex = kSocks5Type;
                fillAll(detection, socks);
            }
            break;
        case 2:
        case 3:
            detection.kind = ProxyDetection::kScript;
            detection.script = file.value(QStringLiteral("Proxy Config Script")).toString();
            break;
        default:
            break;  // "use the environment": the caller read it already
    }
    return detection;
}

}  // namespace vantrel
