#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace vantrel {

// One reply of an FTP server: its three-digit code and its text, every line of it (a
// multi-line reply "123-..." through "123 ..."), lines joined with "\r\n".
struct FtpReply {
    int code = 0;
    QByteArray text;

    // The first digit: 1 preliminary, 2 done, 3 more needed, 4 and 5 refused.
    int type() const { return code / 100; }
    bool ok() const { return code >= 100 && code < 400; }
};

// Puts an FTP server's replies together from reads of any size: a line may arrive in pieces,
// and one read may hold several replies. Lines and replies are bounded, so a hostile server
// cannot make it buffer without end.
class FtpReplyReader {
public:
    static constexpr qsizetype kMaxLine = 8 * 1024;
    static constexpr qsizetype kMaxReply = 64 * 1024;

    // Appends bytes; the replies they complete are added to `replies`, in order. False when
    // the server broke the bounds or sent no reply form (then nothing more is read).
    bool feed(QByteArrayView bytes, std::vector<FtpReply>& replies);
    bool failed() const { return failed_; }

private:
    bool takeLine(QByteArrayView line, std::vector<FtpReply>& replies);

    QByteArray partial_;     // a line without its end yet
    FtpReply current_;       // a multi-line reply being read
    bool inMultiLine_ = false;
    bool failed_ = false;
};

// The port of a passive reply "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": only the port
// is taken, the data connection goes to the server the control connection reached.
std::optional<quint16> ParsePasvPort(QByteArrayView reply);
// The port of an extended passive reply "229 Entering Extended Passive Mode (|||port|)".
std::optional<quint16> ParseEpsvPort(QByteArrayView reply);
// The size in a "213 <size>" reply, or in a "150 ... (12345 bytes)" reply; nullopt when
// there is none or it does not fit.
std::optional<qint64> ParseSizeReply(QByteArrayView reply);
std::optional<qint64> ParseOpeningSize(QByteArrayView reply);
// The time of an "213 YYYYMMDDhhmmss" reply as an HTTP date ("Mon, 02 Jan 2006 15:04:05
// GMT"); empty when it is none.
QByteArray ParseMdtmReply(QByteArrayView reply);
// The folder of a '257 "/the/folder" ...' reply (a quote inside is written twice); empty when
// the reply names none.
QByteArray ParsePwdReply(QByteArrayView reply);

// A decimal number of at most 18 digits (no sign, no overflow); nullopt otherwise.
std::optional<qint64> ParseBoundedNumber(QByteArrayView digits);

}  // namespace vantrel
