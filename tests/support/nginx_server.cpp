/*
 * Runs a private nginx as a child process for tests. start() makes folders under the temporary
 * directory and writes the optional password file. Then, on each attempt, it picks a loopback
 * port, writes the configuration that config() builds for that port, launches nginx in the
 * foreground and polls answers() until nginx itself replies on the ready path. When the error log
 * reports the port busy, start() tries again with a fresh port; any other failure ends start()
 * with error_ set. The access log uses a tab-separated format that accessLog() splits back into
 * entries.
 */
#include "support/nginx_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

#include "support/loopback_port.h"
#include "support/pattern_bytes.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel::test {

namespace {

// Extra attempts are used only when the error log says the port is in use; every other failure
// ends start() at once.
constexpr int kStartAttempts = 4;  // another program may take the port we picked
// How long each attempt polls answers() while nginx is still running.
constexpr int kAnswerTimeoutMs = 10000;
// config() answers this exact path with an empty 204 and keeps it out of the access log.
constexpr const char* kReadyPath = "/.vantrel-ready";

// The local file-name encoding inside double quotes keeps a path with spaces as one configuration
// token: /tmp/a b becomes "/tmp/a b".
QByteArray quoted(const QString& path) {
    return '"' + QFile::encodeName(path) + '"';
}

}  // namespace

NginxServer::NginxServer() {
    // Merged channels let start() read one stream holding everything nginx printed before it
    // exited.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

NginxServer::~NginxServer() {
    // No nginx outlives the object; dir_ then removes its folder.
    stop();
}

QString NginxServer::url(const QString& path) const {
    return (tls_ ? QStringLiteral("https://localhost:%1%2")
                 : QStringLiteral("http://127.0.0.1:%1%2"))
        .arg(port_)
        .arg(path);
}

QString NginxServer::root() const {
    return dir_.path() + "/html";
}

// Reads port_ for the listen line, so start() calls this only after it has picked the port.
QByteArray NginxServer::config(const Options& options) const {
    const QString d = dir_.path();
    QByteArray server;
    // With max_ranges 0, nginx ignores Range and sends the whole file with 200.
    if (!options.ranges) server += "        max_ranges 0;\n";
    if (!options.limitRate.isEmpty()) server += "        limit_rate " + options.limitRate + ";\n";
    server += QByteArray("        location = ") + kReadyPath + " { access_log off; return 204; }\n";
    for (const Redirect& redirect : options.redirects) {
        // Each redirect becomes an exact-match location: {"/old", "/new", 301} gives "location =
        // /old { return 301 /new; }".
        server += "        location = " + redirect.from + " { return " +
                  QByteArray::number(redirect.status) + ' ' + redirect.to + "; }\n";
    }
    // A prefix location checked against the htpasswd file that start() writes under conf.
    if (!options.authLocation.isEmpty()) {
        server += "        location " + options.authLocation +
                  " {\n"
                  "            auth_basic \"Vantrel tests\";\n"
                  "            auth_basic_user_file " +
                  quoted(d + "/conf/htpasswd") + ";\n        }\n";
    }
    // Added as raw text after the built-in locations.
    server += options.serverDirectives;

    QByteArray tls;
    // The key is only used alongside a certificate. The shared session cache lets clients resume
    // sessions, which $ssl_session_reused then reports.
    if (!options.tlsCertificate.isEmpty()) {
        tls = "        ssl_certificate " + quoted(options.tlsCertificate) +
              ";\n        ssl_certificate_key " + quoted(options.tlsKey) +
              ";\n        ssl_session_cache shared:vantrel:1m;\n        ssl_protocols TLSv1.2 "
              "TLSv1.3;\n";
    }
    QByteArray http;
    if (options.gzip) {
        http +=
            "    gzip on;\n"
            "    gzip_types text/plain application/octet-stream;\n"
            "    gzip_min_length 1;\n";
    }
    http += options.httpDirectives;

    // The pid, lock, log and temporary paths all sit inside the temporary folder. The six
    // tab-separated log fields match what accessLog() expects.
    return "master_process off;\n"
           "worker_processes 1;\n"
           "pid " +
           quoted(d + "/nginx.pid") +
           ";\n"
           "lock_file " +
           quoted(d + "/nginx.lock") +
           ";\n"
           "error_log " +
           quoted(d + "/logs/error.log") +
           " info;\n"
           "events { worker_connections 256; }\n"
           "http {\n"
           "    client_body_temp_path " +
           quoted(d + "/tmp/body") +
           ";\n"
           "    proxy_temp_path " +
           quoted(d + "/tmp/proxy") +
           ";\n"
           "    fastcgi_temp_path " +
           quoted(d + "/tmp/fastcgi") +
           ";\n"
           "    uwsgi_temp_path " +
           quoted(d + "/tmp/uwsgi") +
           ";\n"
           "    scgi_temp_path " +
           quoted(d + "/tmp/scgi") +
           ";\n"
           "    types {\n"
           "        text/html html; text/plain txt; application/zip zip;\n"
           "        application/octet-stream bin;\n"
           "    }\n"
           "    default_type application/octet-stream;\n"
           "    log_format vantrel escape=default "
           "\"$request\\t$status\\t$body_bytes_sent\\t$http_range\\t$ssl_session_reused\\t"
           "$connection_requests\";\n"
           // The readiness probe stays out of the log (over TLS it is a plain request that
           // nginx answers with 400 and would log).
           "    map $request_uri $vantrel_logged { \"" +
           kReadyPath +
           "\" 0; default 1; }\n"
           "    access_log " +
           quoted(d + "/logs/access.log") + " vantrel if=$vantrel_logged;\n" + http +
           "    server {\n"
           "        listen 127.0.0.1:" +
           QByteArray::number(port_) + (options.tlsCertificate.isEmpty() ? "" : " ssl") + ";\n" +
           tls +
           "        server_name localhost;\n"
           "        root " +
           quoted(root()) + ";\n" + server +
           "    }\n"
           "}\n";
}

bool NginxServer::installed() {
    return QFileInfo(kBinary).isExecutable();
}

bool NginxServer::start() {
    return start(Options());
}

bool NginxServer::start(const Options& options) {
    // Stopping first means a second start() replaces a running server.
    stop();
    error_.clear();
    // Set before any probe, because answers() expects a 400 over TLS.
    tls_ = !options.tlsCertificate.isEmpty();
    if (!installed()) {
        error_ = QStringLiteral("nginx is not installed at %1").arg(kBinary);
        return false;
    }
    const QString d = dir_.path();
    if (!dir_.isValid() || !QDir().mkpath(root()) || !QDir().mkpath(d + "/logs") ||
        !QDir().mkpath(d + "/tmp")) {
        error_ = QStringLiteral("cannot make the temporary folders for nginx");
        return false;
    }
    // nginx reads "{PLAIN}" entries as they are: no hashing tool needed.
    if (!options.authLocation.isEmpty() &&
        !writeWholeFile(d + "/conf/htpasswd",
                        options.authUser + ":{PLAIN}" + options.authPassword + "\n")) {
        error_ = QStringLiteral("cannot write the password file");
        return false;
    }

    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // A new port on each attempt; 0 means none was found.
        port_ = unusedLoopbackPort();
        // Removing the old log means the "in use" check sees only this attempt's messages.
        QFile::remove(d + "/logs/error.log");
        if (port_ == 0 || !writeWholeFile(d + "/conf/nginx.conf", config(options))) {
            error_ = QStringLiteral("cannot pick a port or write the configuration");
            return false;
        }
        // -e names the error log nginx uses before it reads its configuration, -p sets the prefix,
        // and "daemon off;" keeps nginx in the foreground as the child being tracked.
        process_.start(kBinary, {"-e", d + "/logs/error.log", "-p", d + "/", "-c",
                                 d + "/conf/nginx.conf", "-g", "daemon off;"});
        if (!process_.waitForStarted(5000)) {
            error_ = QStringLiteral("cannot run nginx: %1").arg(process_.errorString());
            return false;
        }
        bool portTaken = false;
        const QDeadlineTimer deadline(kAnswerTimeoutMs);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            if (answers()) return true;
            // nginx keeps retrying a busy port for seconds: pick another at once instead.
            portTaken = errorLog().contains("Address already in use");
            if (portTaken) break;
            // Waits up to 20 ms, and returns early if nginx exits.
            process_.waitForFinished(20);
        }
        const QByteArray output =
            process_.state() == QProcess::NotRunning ? process_.readAll() : QByteArray();
        stop();
        // A busy port leads to the next attempt; a timeout or an exit for any other reason fails
        // with nginx's output and error log.
        if (!portTaken) {
            error_ = QStringLiteral("nginx did not start:\n%1%2")
                         .arg(QString::fromLocal8Bit(output), QString::fromLocal8Bit(errorLog()));
            return false;
        }
    }
    // Reached after kStartAttempts ports were all reported busy.
    error_ = QStringLiteral("nginx found every port it was given in use");
    return false;
}

// nginx itself answering on our port, not some other program that took the port first.
bool NginxServer::answers() {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port_);
    // Keeps each probe short; the start() loop repeats it until its deadline.
    if (!probe.waitForConnected(200)) return false;
    probe.write(QByteArray("GET ") + kReadyPath + " HTTP/1.0\r\n\r\n");
    QByteArray reply;
    // Reads until the end of the headers, or until 500 ms pass with no data.
    while (!reply.contains("\r\n\r\n") && probe.waitForReadyRead(500))
        reply += probe.readAll();
    // A TLS port answers a plain request with its own 400.
    return reply.startsWith(tls_ ? "HTTP/1.1 400" : "HTTP/1.1 204") &&
           reply.contains("\r\nServer: nginx");
}

void NginxServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // terminate() sends SIGTERM; SIGKILL follows if nginx is still running after five seconds.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool NginxServer::addFile(const QString& path, const QByteArray& contents) {
    return writeWholeFile(root() + '/' + path, contents);
}

// Writes the file in 1 MiB blocks, each computed from its own offset, so the file equals
// patternBytes(0, size, seed). A 2.5 MiB size writes blocks at 0, 1 MiB and 2 MiB, and the last
// block is 0.5 MiB.
bool NginxServer::addPatternFile(const QString& path, qint64 size, quint32 seed) {
    const QString full = root() + '/' + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    constexpr qint64 kBlock = 1 << 20;
    // A size of zero or less leaves an empty file.
    for (qint64 at = 0; at < size; at += kBlock) {
        const QByteArray block = patternBytes(at, qMin(kBlock, size - at), seed);
        if (file.write(block) != block.size()) return false;
    }
    return true;
}

QList<NginxServer::AccessEntry> NginxServer::accessLog(qsizetype atLeast) const {
    QList<AccessEntry> entries;
    // Rereads and reparses the whole log on each poll. When the wait ends, entries holds the last
    // parse, even if it has fewer than atLeast lines.
    waitUntil([&] {
        entries.clear();
        QFile file(dir_.path() + "/logs/access.log");
        if (!file.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            // Skips anything without exactly six fields, such as the empty piece after the final
            // newline.
            if (fields.size() != 6) continue;
            entries.append({fields[0], fields[1].toInt(), fields[2].toLongLong(), fields[3],
                            fields[4] == "r", fields[5].toInt()});
        }
        return entries.size() >= atLeast;
    });
    return entries;
}

QByteArray NginxServer::errorLog() const {
    QFile file(dir_.path() + "/logs/error.log");
    // Empty when nginx has not created the log.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vantrel::test
