/*
 * Builds a throwaway certificate authority and server certificates by running the openssl
 * command-line tool inside the object's temporary folder. make() must succeed before issue() can
 * sign with the authority. Each issue() call takes the next serial number, which names its files
 * and becomes the signed certificate's serial, so neither repeats within one TestCa. On failure,
 * errorString() holds the arguments and openssl's output.
 */
#include "support/test_ca.h"

#include <QProcess>

#include "support/temp_home.h"

namespace vantrel::test {

bool TestCa::openssl(const QStringList& arguments) {
    QProcess process;
    // Channels are merged so the error message carries openssl's complaint, whichever stream it
    // wrote to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A run that takes longer than 60 s, crashes or exits with a non-zero code counts as a
    // failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TestCa::make() {
    const QString d = dir_.path();
    return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key",
                    "-out", d + "/ca.pem", "-days", "2", "-subj", "/CN=Vantrel test authority"});
}

std::optional<TestCa::Issued> TestCa::issue(const QString& name, const QStringList& altNames,
                                           int days, bool selfSigned) {
    // The first call uses server1.pem, server1.key and server1.ext; the second uses server2.*, and
    // so on.
    const QString base = dir_.path() + QStringLiteral("/server%1").arg(++serial_);
    Issued issued{base + ".pem", base + ".key"};
    const QString extensions = base + ".ext";
    // Only the authority-signed path reads this file. The self-signed path passes the same names
    // through -addext instead.
    writeFile(extensions, "subjectAltName=" + altNames.join(',').toUtf8() + "\n");
    if (selfSigned) {
        if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", issued.key,
                      "-out", issued.certificate, "-days", QString::number(days), "-subj",
                      "/CN=" + name, "-addext", "subjectAltName=" + altNames.join(',')}))
            return std::nullopt;
        return issued;
    }
    // Two steps: first a key and a signing request, then the authority signs the request. The
    // subjectAltName is added from the extension file, because x509 -req does not copy extensions
    // from the request by default.
    if (!openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", issued.key, "-out",
                  base + ".csr", "-subj", "/CN=" + name}) ||
        !openssl({"x509", "-req", "-in", base + ".csr", "-CA", caFile(), "-CAkey",
                  dir_.path() + "/ca.key", "-set_serial", QString::number(serial_), "-out",
                  issued.certificate, "-days", QString::number(days), "-extfile", extensions}))
        return std::nullopt;
    return issued;
}

}  // namespace vantrel::test
