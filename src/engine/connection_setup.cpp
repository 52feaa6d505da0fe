#include "engine/connection_setup.h"

#include "common/settings_record.h"
#include "protocols/http_client.h"

namespace vantrel {

void ConfigureConnection(THTTPClient& worker, const TDataRec& settings) {
    struct Proxy {
        int mode;
        const QString& host;
        const QString& port;
        const QString& user;
        const QString& password;
        int timeOutSeconds;
    };
    const int scheme = worker.URLRec().Protocol();
    const Proxy proxy =
        scheme == kFTP ? Proxy{settings.FTPUseProxy, settings.FTPProxAddr, settings.FTPProxPort,
                               settings.FTPProxUser, settings.FTPProxPswd, settings.FTPTimeOut}
        : scheme == kRTSP
            ? Proxy{settings.RTSPUseProxy, settings.RTSPProxAddr, settings.RTSPProxPort,
                    settings.RTSPProxUser, settings.RTSPProxPswd, settings.HTTPTimeOut}
            : Proxy{settings.HTTPUseProxy, settings.HTTPProxAddr, settings.HTTPProxPort,
                    settings.HTTPProxUser, settings.HTTPProxPswd, settings.HTTPTimeOut};
    worker.ProxyType = proxy.mode;
    worker.ProxyHost = proxy.host;
    bool numeric = false;
    const int port = proxy.port.toInt(&numeric);
    worker.ProxyPort = numeric ? port : 80;
    worker.ProxyUser = proxy.user;
    worker.ProxyPassword = proxy.password;
    worker.TimeOut = proxy.timeOutSeconds * 1000;
    // Ranges always name their end: an open range makes the server send past the section,
    // and whatever is on its way when the connection is cut is fetched twice.
    worker.OpenEndedRange = false;
    worker.AutoResume = false;
}

QString FolderReferer(const QString& address) {
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    const QString path = query < 0 ? address : address.left(query);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "http://host" has no folder of its own: the address is its own referer.
    return slash > path.indexOf(QStringLiteral("://")) + 2 ? path.left(slash + 1) : address;
}

}  // namespace vantrel
