#include "engine/connection_setup.h"

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "protocols/address_login.h"
#include "protocols/environment_proxy.h"
#include "protocols/http_client.h"
#include "protocols/http_response_header.h"
#include "protocols/redirect_target.h"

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
    // Settings that name no proxy leave the choice to the environment, as for other programs.
    if (proxy.mode == 0 && proxy.host.isEmpty() &&
        (scheme == kHTTP || scheme == kHTTPS || scheme == kFTP)) {
        const QString name = scheme == kFTP ? QStringLiteral("ftp")
                             : scheme == kHTTPS ? QStringLiteral("https")
                                                : QStringLiteral("http");
        if (const auto fromEnvironment = ProxyFromEnvironment(
                name, worker.URLRec().Host(), QProcessEnvironment::systemEnvironment())) {
            worker.ProxyType = fromEnvironment->type;
            worker.ProxyHost = fromEnvironment->host;
            worker.ProxyPort = fromEnvironment->port;
            worker.ProxyUser = fromEnvironment->user;
            worker.ProxyPassword = fromEnvironment->password;
        }
    }
    worker.TimeOut = proxy.timeOutSeconds * 1000;
    // Ranges always name their end: an open range makes the server send past the section,
    // and whatever is on its way when the connection is cut is fetched twice.
    worker.OpenEndedRange = false;
    worker.AutoResume = false;
    worker.PassiveFTP = settings.PassiveModeFTP;
}

namespace {

// The referer computed from an address: its folder, up to and including the last "/".
QString FolderReferer(const QString& address) {
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    const QString path = query < 0 ? address : address.left(query);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "http://host" has no folder of its own: the address is its own referer.
    return slash > path.indexOf(QStringLiteral("://")) + 2 ? path.left(slash + 1) : address;
}

}  // namespace

bool PrepareJobConnection(THTTPClient& worker, TDClass& job, const TDataRec& settings) {
    const QString address = job.CurrentURL();
    // The job's login belongs to the origin of the job's own address: given there first, it
    // stays with that origin (the worker keeps a login with the origin it was set for), so an
    // alternate or a redirect that leads to another host never receives it.
    const QString userName = job.UserName.trimmed();
    if (!userName.isEmpty() && worker.SetURL(job.URL())) {
        worker.SetUserName(userName);
        worker.SetPassword(job.Password.trimmed());
    }
    QString error;
    if (!worker.SetURL(address, &error)) {
        job.ErrorText = job.FName + QStringLiteral(": ") + error;
        return false;
    }
    ConfigureConnection(worker, settings);
    worker.Cookies = job.CustomCookie;
    // The worker's address is the plain form: a login never travels in a referer.
    worker.Referer =
        job.RefererType == 1 ? FolderReferer(worker.GetURL()) : SplitLogin(job.Referer).address;
    worker.RawRequest = QString::fromUtf8(QByteArray::fromBase64(job.CustomHeaders.toLatin1()));
    worker.ExtraHeaders = job.ExtraHeaders;
    worker.ReuseFTPConnection = job.FTPReuse;
    return true;
}

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<QString> RedirectTargetOf(const THTTPClient& worker) {
    const auto location = worker.ResponseHeader().value("Location");
    if (!location) return std::nullopt;
    const auto target = RedirectTarget(worker.GetURL(), *location);
    // A server must not make the program read a local file the user never named.
    if (target && worker.URLRec().Protocol() != kFILE &&
        protocolOfAddress(*target) == std::optional<int>(kFILE))
        return std::nullopt;
    return target;
}

QString HttpFailureText(const TDClass& job, int status) {
    return job.FName + QStringLiteral(": HTTP %1 %2").arg(status).arg(HttpStatusText(status));
}

}  // namespace vantrel
