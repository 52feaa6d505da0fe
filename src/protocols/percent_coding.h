#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vantrel {

// Escapes of the form "%" and two hexadecimal digits (either case). A "%" that is not followed
// by two hexadecimal digits is ordinary text and stays as it is.

// The bytes of `text` (UTF-8) with every escape replaced by the byte it gives, except where
// `keepEscaped` (when given) says that byte must stay written as an escape.
QByteArray percentDecode(QStringView text, bool (*keepEscaped)(uchar) = nullptr);

// `text` with its escapes decoded into characters: the bytes of consecutive escapes are read
// as UTF-8 where they form valid UTF-8, the others as Latin-1 (older servers and pages).
QString percentDecodeText(QStringView text);

// `bytes` as ASCII text: every byte above 127, and every byte that `mustEscape` picks, is
// written as "%" and two upper-case hexadecimal digits.
QString percentEncode(QByteArrayView bytes, bool (*mustEscape)(uchar));

// An address as the download lists write it: every " " written "%20" and every "#" "%23",
// the rest untouched.
QString EncodeAddress(const QString& text);

}  // namespace vantrel
