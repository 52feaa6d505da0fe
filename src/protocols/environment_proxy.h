#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace vantrel {

// A proxy as the connection settings name one: the type (1 HTTP proxy, 2 SOCKS4, 4 SOCKS5),
// where it listens and its login.
struct ProxyChoice {
    int type = 0;
    QString host;
    int port = 0;
    QString user;
    QString password;
    friend bool operator==(const ProxyChoice&, const ProxyChoice&) = default;
};

// The proxy that the environment names for an address of `scheme` ("http", "https", "ftp") on
// `host`, the way other command-line programs read it: http_proxy, https_proxy, ftp_proxy,
// then all_proxy; lower case first, upper case too except HTTP_PROXY (which a CGI program gets
// from a request's "Proxy:" header). no_proxy lists hosts and domains that go direct ("*" all
// of them; "example.org" and ".example.org" cover the domain and its hosts). A proxy address
// without a scheme is an HTTP proxy; socks4://, socks5:// and socks5h:// name the SOCKS types.
// Nothing when no variable applies, or the proxy address is not one that can be used.
std::optional<ProxyChoice> ProxyFromEnvironment(const QString& scheme, const QString& host,
                                                const QProcessEnvironment& environment);

}  // namespace vantrel
