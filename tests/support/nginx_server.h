#pragma once

// A private nginx for network tests: a child of the test process on a free port of 127.0.0.1,
// with its configuration, logs, pid file, temporary folders and document root in a temporary
// folder that goes away with it.
//
//   NginxServer nginx;
//   NginxServer::Options options;
//   options.ranges = false;
//   ASSERT_TRUE(nginx.start(options)) << nginx.errorString().toStdString();
//   nginx.addPatternFile("big.bin", 1 << 20);
//   ... download nginx.url("/big.bin"), compare with patternBytes(0, 1 << 20) ...
//   EXPECT_EQ(nginx.accessLog(1).value(0).status, 200);
//
// nginx runs as a single process (master_process off, daemon off), so stopping it is a signal
// to one pid we own, and it serves files as the user running the test.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantrel::test {

class NginxServer {
public:
    struct Redirect {
        QByteArray from;  // exact path, e.g. "/old"
        QByteArray to;    // Location sent, e.g. "/new" or a full URL
        int status = 302;
    };

    struct Options {
        bool ranges = true;       // false: max_ranges 0, a Range request gets 200
        bool gzip = false;        // compress text/plain, application/octet-stream
        QByteArray authLocation;  // a prefix guarded by auth_basic, e.g. "/private/"
        QByteArray authUser = "user";
        QByteArray authPassword = "secret";
        QList<Redirect> redirects;
        QByteArray limitRate;         // limit_rate per connection, e.g. "64k"
        QByteArray serverDirectives;  // more text inside server { }: location blocks...
        QByteArray httpDirectives;    // more text inside http { }
        // TLS: the server's certificate and key (PEM files); url() then names
        // "https://localhost", and sessions are cached and resumable.
        QString tlsCertificate;
        QString tlsKey;
    };

    // One line of the access log.
    struct AccessEntry {
        QByteArray request;  // "GET /file HTTP/1.1"
        int status = 0;
        qint64 bodyBytesSent = 0;
        QByteArray range;  // the request's Range header, "-" when it had none
        bool sessionReused = false;  // TLS: the connection resumed a session
        int connectionRequests = 0;  // the request's number on its connection, from 1
    };

    static constexpr const char* kBinary = "/usr/sbin/nginx";
    // Whether kBinary is there to run; tests skip without it (NginxTest does that).
    static bool installed();

    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts nginx and returns once it answers; false with errorString() when it cannot.
    bool start(const Options& options);
    bool start();
    // SIGTERM, then SIGKILL if it lingers; the temporary folder stays until destruction.
    void stop();
    QString errorString() const { return error_; }

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" (with TLS "https://localhost:<port>") followed by `path`.
    QString url(const QString& path = QStringLiteral("/")) const;
    // The document root, without a trailing "/". Files may be added before or after start().
    QString root() const;

    // Writes a file under the document root (folders created as needed).
    bool addFile(const QString& path, const QByteArray& contents);
    // Writes `size` bytes of patternBytes(0, size, seed), without holding them all in memory.
    bool addPatternFile(const QString& path, qint64 size, quint32 seed = 1);

    // The access log, in order. nginx writes a line once it has sent the reply, so a client
    // may see the reply first: this waits up to five seconds for `atLeast` lines.
    QList<AccessEntry> accessLog(qsizetype atLeast = 0) const;
    QByteArray errorLog() const;

private:
    QByteArray config(const Options& options) const;
    bool answers();

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool tls_ = false;
    QString error_;
};

}  // namespace vantrel::test
