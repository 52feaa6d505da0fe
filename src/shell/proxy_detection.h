#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <array>

#include "shell/options_values.h"

namespace vantrel {

// What "Auto Detect" found for the three proxy pages (by ProxyPage).
struct ProxyDetection {
    enum Kind {
        kNothing,  // no proxy setting at all: the pages stay as they are
        kNoProxy,  // the system says: connect directly
        kProxies,  // the pages with a proxy are filled, the others keep theirs
        kScript,   // an automatic configuration script (reported, never run)
    };
    Kind kind = kNothing;
    std::array<OptionsValues::Proxy, 3> proxies{};
    std::array<bool, 3> found{};
    QString script;

    // Puts what was found into the pages' values.
    void applyTo(OptionsValues& values) const;
};

// From http_proxy, https_proxy, ftp_proxy and all_proxy (or their upper-case forms): HTTP and
// RTSP take the HTTP proxy (else the HTTPS one), FTP the FTP one; all_proxy fills what is
// left. A socks4:// or socks5:// address gives that kind of proxy.
ProxyDetection detectProxyFromEnvironment(const QProcessEnvironment& environment);

// From the output of `gsettings list-recursively org.gnome.system.proxy`.
ProxyDetection detectProxyFromGnome(const QString& settingsList);

// From KDE's kioslaverc (its [Proxy Settings] group).
ProxyDetection detectProxyFromKde(const QString& kioslavercPath);

}  // namespace vantrel
