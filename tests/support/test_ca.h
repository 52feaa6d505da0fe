#pragma once

// A certificate authority made by the test with the openssl program, and the server
// certificates it issues: good, for another name, expired, or self-signed. Everything lives in
// a temporary folder that goes with the object.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace vantrel::test {

class TestCa {
public:
    struct Issued {
        QString certificate;  // PEM file
        QString key;          // PEM file
    };

    // Makes the authority's key and certificate; false with errorString() when it cannot.
    bool make();
    // The authority's certificate, for SSL_CERT_FILE.
    QString caFile() const { return dir_.path() + "/ca.pem"; }

    // A server certificate for `altNames` ("DNS:localhost", "IP:127.0.0.1"), valid for `days`
    // (negative: expired that long ago), signed by the authority or by itself.
    std::optional<Issued> issue(const QString& name, const QStringList& altNames, int days = 2,
                                bool selfSigned = false);
    QString errorString() const { return error_; }

private:
    bool openssl(const QStringList& arguments);

    QTemporaryDir dir_;
    QString error_;
    int serial_ = 0;
};

}  // namespace vantrel::test
