#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "protocols/protocol.h"

namespace vantrel {

// A download address split into what a connection needs. The path is kept as it goes on the
// wire: escapes stay written "%XX" (an FTP path holds only the escapes that DecodeFTPArg turns
// back into bytes: "%", and bytes above 127), spaces as each scheme wants them. The
// credentials are kept decoded. An IPv6 literal is kept without its brackets ("::1").
//
// Parsing accepts nearly anything (no scheme, spaces, bytes above 127, odd ports): a bad
// address normally shows up later as a failed lookup or a server error. It refuses only what
// could smuggle a line break or another control byte into a protocol command, and what cannot
// be a host at all.
class TURLRec {
public:
    // Splits `address` into the record. On refusal returns false with the reason in `error`
    // and leaves the record as it was. Credentials in the address replace the record's;
    // without any the record keeps its own, so that a caller may set them before or after.
    [[nodiscard]] bool SetURL(const QString& address, QString* error = nullptr);

    // The plain form: the canonical text, without credentials; parsing it gives the same
    // record back. With `forProxy`, the absolute form for the request line sent to an HTTP
    // proxy: an FTP address carries its login, MMS is asked for as "http", RTSP always names
    // its port, and no blank is left in it.
    QString GetURL(bool forProxy = false) const;
    QString URL() const { return GetURL(false); }

    // Stores a path and derives Dir, FileName and DirURL from it. An empty path is "/". A path
    // holding a control character is refused, leaving the record as it was.
    [[nodiscard]] bool SetPath(const QString& path, QString* error = nullptr);

    // ":" and the port for the "Host: " header, or nothing when the port is the scheme's
    // default (always nothing for MMST, PNM, FILE and BTTP).
    QString PortSuffix() const;
    // The host as written in an address or a "Host: " header: an IPv6 literal in brackets,
    // with its zone escaped ("[fe80::1%25eth0]").
    QString HostInURL() const;

    int Protocol() const { return protocol_; }
    const QString& Host() const { return host_; }
    int Port() const { return port_; }
    const QString& Path() const { return path_; }
    // Directory of Path: without the leading "/" and the last separator.
    const QString& Dir() const { return dir_; }
    // Text after the last "/" or "\" of Path; empty when Path ends with a separator.
    const QString& FileName() const { return fileName_; }
    // Path ends with "/": the address names a directory.
    bool DirURL() const { return dirURL_; }
    const QString& UserName() const { return userName_; }
    const QString& Password() const { return password_; }

    void SetProtocol(int protocol) { protocol_ = protocol; }
    void SetHost(const QString& host) { host_ = host; }
    void SetPort(int port) { port_ = port; }
    void SetUserName(const QString& name) { userName_ = name; }
    void SetPassword(const QString& password) { password_ = password; }

    friend bool operator==(const TURLRec&, const TURLRec&) = default;

private:
    bool parse(QStringView address, QString* error);
    void storePath(QString path);

    int protocol_ = kHTTP;
    QString host_;
    int port_ = 80;
    QString path_ = QStringLiteral("/");
    QString dir_;
    QString fileName_;
    bool dirURL_ = true;
    QString userName_;
    QString password_;
};

// The argument of an FTP command for a path or a part of one: escapes decoded into bytes,
// except those that would give a control byte (they stay written, so that no line break can
// reach the command). A text starting with a blank (or "%20") gets a "/" in front, or the
// server would strip the blank.
QByteArray DecodeFTPArg(QStringView text);

}  // namespace vantrel
