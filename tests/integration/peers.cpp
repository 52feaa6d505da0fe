/*
 * Starts each helper server as a PeerServer child process, from a configuration or script written
 * into that server's own folder. The pyftpdlib script is written out as ftpd.py and run by a fixed
 * python3; the vsftpd, dante and tinyproxy configurations and the microsocks arguments keep {port}
 * and {dir} markers as written, with no port chosen here. pyftpdlib's named login is "user" with
 * "secret", the pair that kPeerUser and kPeerPassword hold, and microsocks and tinyproxy take that
 * pair when a login is wanted.
 */
#include "integration/peers.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace vantrel::test {

namespace {

// A fixed interpreter path, not the first python3 on the PATH.
constexpr const char* kPython = "/usr/bin/python3";

// The fifth argument, the anonymous root, may be left out, falling back to root; the named user
// gets only pyftpdlib's e, l and r rights, a nonzero rate swaps in a throttled data handler with
// that write limit, and max_cons is raised to 512 for many parallel connections.
constexpr const char* kPyftpdlibScript = R"(import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
root, host, port, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
anonymous_root = sys.argv[5] if len(sys.argv) > 5 else root
authorizer = DummyAuthorizer()
authorizer.add_anonymous(anonymous_root)
authorizer.add_user("user", "secret", root, perm="elr")
handler = FTPHandler
handler.authorizer = authorizer
if rate:
    throttled = ThrottledDTPHandler
    throttled.write_limit = rate
    handler.dtp_handler = throttled
logging.basicConfig(level=logging.WARNING)
server = FTPServer((host, port), handler)
server.max_cons = 512
server.serve_forever()
)";

}  // namespace

bool startPyftpdlib(PeerServer& server, const QString& root, const QString& host,
                    int bytesPerSecond, const QString& anonymousRoot) {
    server.writeConfig("ftpd.py", kPyftpdlibScript);
    // anonymousRoot falls back to root here too, so the script always receives all five arguments
    // after its own path.
    return server.start(kPython,
                        {server.dir() + "/ftpd.py", root, host, "{port}",
                         QString::number(bytesPerSecond),
                         anonymousRoot.isEmpty() ? root : anonymousRoot},
                        host);
}

// vsftpd is usable only when the process runs as root (effective uid 0), the "ftp" account exists
// and the binary is installed.
bool vsftpdCanRun() {
    return ::geteuid() == 0 && ::getpwnam("ftp") != nullptr &&
           PeerServer::installed("/usr/sbin/vsftpd");
}

bool startVsftpd(PeerServer& server, const QString& root) {
    // vsftpd serves as the "ftp" user from a folder it may read, chrooted into an empty one.
    QDir().mkpath(server.dir() + "/empty");
    // Owner rwx, group and others r-x, that is 0755, on the server folder, the empty chroot folder
    // and root, so the ftp user can enter and read them.
    for (const QString& path : {server.dir(), server.dir() + "/empty", root})
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
    // background=NO keeps vsftpd in the foreground as the child process; only anonymous reading is
    // enabled, with the seccomp sandbox off.
    server.writeConfig("vsftpd.conf",
                       "listen=YES\n"
                       "listen_address=127.0.0.1\n"
                       "listen_port={port}\n"
                       "background=NO\n"
                       "anonymous_enable=YES\n"
                       "no_anon_password=YES\n"
                       "anon_root=" + QFile::encodeName(root) + "\n"
                       "local_enable=NO\n"
                       "write_enable=NO\n"
                       "seccomp_sandbox=NO\n"
                       "secure_chroot_dir={dir}/empty\n"
                       "xferlog_enable=NO\n"
                       "max_clients=200\n"
                       "max_per_ip=100\n"
                       "vsftpd_log_file={dir}/vsftpd.log\n");
    return server.start("/usr/sbin/vsftpd", {server.dir() + "/vsftpd.conf"});
}

bool startMicrosocks(PeerServer& server, bool withLogin) {
    QStringList arguments{"-i", "127.0.0.1", "-p", "{port}"};
    // With a login, microsocks takes the shared user and password through -u and -P.
    if (withLogin) arguments << "-u" << kPeerUser << "-P" << kPeerPassword;
    return server.start("/usr/bin/microsocks", arguments);
}

bool startDante(PeerServer& server) {
    server.writeConfig("dante.conf",
                       "logoutput: stderr\n"
                       "internal: 127.0.0.1 port = {port}\n"
                       "external: 127.0.0.1\n"
                       "socksmethod: none\n"
                       "clientmethod: none\n"
                       "user.privileged: root\n"
                       "user.unprivileged: nobody\n"
                       "client pass {\n    from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                       "socks pass {\n    from: 127.0.0.0/8 to: 0.0.0.0/0\n    command: connect\n}\n");
    // -N 1 runs a single dante process; its pid file goes into the server's folder.
    return server.start("/usr/sbin/danted",
                        {"-f", server.dir() + "/dante.conf", "-p", server.dir() + "/dante.pid", "-N", "1"});
}

bool startTinyproxy(PeerServer& server, bool withLogin) {
    QByteArray config =
        "Port {port}\n"
        "Listen 127.0.0.1\n"
        "Timeout 600\n"
        "MaxClients 100\n"
        "Allow 127.0.0.1\n"
        "PidFile \"{dir}/tinyproxy.pid\"\n";
    // With a login, the shared user and password are added as one BasicAuth line.
    if (withLogin) config += QByteArray("BasicAuth ") + kPeerUser + ' ' + kPeerPassword + "\n";
    server.writeConfig("tinyproxy.conf", config);
    // -d keeps tinyproxy in the foreground as the child process.
    return server.start("/usr/bin/tinyproxy", {"-d", "-c", server.dir() + "/tinyproxy.conf"});
}

}  // namespace vantrel::test
