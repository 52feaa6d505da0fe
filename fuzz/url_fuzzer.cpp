// Feeds arbitrary text to the address parser, the link's file name and the safe file name, and
// stops at the first input that breaks one of their promises.

#include <QString>
#include <cstdint>

#include "common/safe_file_name.h"
#include "fuzz_check.h"
#include "platform/character_classes.h"
#include "protocols/link_file_name.h"
#include "protocols/url_rec.h"

using vantrel::fuzz::check;

namespace vantrel {
namespace {

// Uses the platform's own test of a control character on each UTF-16 unit.
bool hasControl(QStringView text) {
    for (const QChar c : text)
        if (isControlCharacter(c.unicode())) return true;
    return false;
}

// Tests bytes after decoding for values below 0x20 or DEL. The cast to uchar keeps bytes above
// 0x7F from reading as negative where char is signed.
bool hasControlByte(const QByteArray& bytes) {
    for (const char b : bytes)
        if (uchar(b) < 0x20 || uchar(b) == 0x7F) return true;
    return false;
}

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > 127) return false;
    return true;
}

// Text is read as UTF-8. When the first byte is 1, the rest is read as Latin-1 (C1 controls);
// when it is 2, the rest is UTF-8 in which the bytes FE and FF stand for a lone low and high
// surrogate, which no valid input can carry but a broken source might.
QString textOf(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    // With no marker byte, the whole input, first byte included, is read as UTF-8.
    if (size == 0 || (data[0] != 1 && data[0] != 2))
        return QString::fromUtf8(bytes, qsizetype(size));
    if (data[0] == 1) return QString::fromLatin1(bytes + 1, qsizetype(size - 1));
    QString text;
    size_t start = 1;
    // The loop runs one step past the end so the last run is flushed. With the bytes 2, 'a', FF,
    // 'b' the text is "a", U+D800, "b".
    for (size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != 0xFE && data[i] != 0xFF) continue;
        text += QString::fromUtf8(bytes + start, qsizetype(i - start));
        if (i < size) text += QChar(data[i] == 0xFF ? 0xD800 : 0xDC00);
        start = i + 1;
    }
    return text;
}

// Path and login checks apply to every protocol. The port range is skipped for file and BTTP
// addresses, and the ASCII path for BTTP alone.
void checkParsed(const TURLRec& rec) {
    const bool local = rec.Protocol() == kFILE || rec.Protocol() == kBTTP;
    check(!rec.Path().isEmpty(), "the path is never empty");
    check(!hasControl(rec.Path()) && !hasControl(rec.Host()) && !hasControl(rec.UserName()) &&
              !hasControl(rec.Password()),
          "no control character is stored");
    check(rec.Protocol() == kBTTP || isAscii(rec.Path()), "the path is ASCII");
    check(local || (rec.Port() >= 1 && rec.Port() <= 65535), "the port is a TCP port");
    check(rec.PortSuffix().isEmpty() || rec.PortSuffix() == u':' + QString::number(rec.Port()),
          "the port suffix names the port");

    // The plain form must parse back into an equal record and print the same text again, so
    // printing and parsing agree.
    const QString plain = rec.GetURL(false);
    TURLRec back = rec;
    check(back.SetURL(plain), "the plain form is accepted");
    check(back == rec, "the plain form reads back to the same record");
    check(back.GetURL(false) == plain, "the plain form is stable");

    // The proxy form goes into a request line, where a space or a control character would split
    // it.
    const QString proxyForm = rec.GetURL(true);
    check(!hasControl(proxyForm) && !proxyForm.contains(u' '), "the request line stays whole");

    if (rec.Protocol() == kFTP) {
        for (const QString& part : {rec.Path(), rec.Dir(), rec.FileName()})
            check(!hasControlByte(DecodeFTPArg(part)), "no control byte reaches an FTP command");
        // The login is checked to come back through the proxy form only, and only when there is a
        // user name.
        if (!rec.UserName().isEmpty()) {
            TURLRec viaProxy;
            check(viaProxy.SetURL(proxyForm), "the proxy form is accepted");
            check(viaProxy == rec, "the proxy form reads back to the same record and login");
        }
    }
}

// mayBeEmpty allows an empty name. Any name given must be safe, fit kMaxFileNameBytes in UTF-8 and
// not start with a dot.
void checkName(const QString& name, bool mayBeEmpty) {
    check(mayBeEmpty || !name.isEmpty(), "a name is given");
    check(name.isEmpty() || isSafeFileName(name), "the name is safe");
    check(name.toUtf8().size() <= kMaxFileNameBytes, "the name fits the file system");
    check(!name.contains(u'/') && !name.contains(u'\\') && !hasControl(name),
          "the name has no separator or control character");
    check(!name.startsWith(u'.'), "the name is not hidden, nor \".\" or \"..\"");
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const QString text = textOf(data, size);

    TURLRec rec;
    // rec starts as a default record, so a refusal must leave it equal to a new one.
    if (rec.SetURL(text))
        checkParsed(rec);
    else
        check(rec == TURLRec(), "a refused address leaves the record as it was");

    TURLRec withPath;
    if (withPath.SetPath(text)) check(!hasControl(withPath.Path()), "a stored path has no control");

    // The link name is checked both with and without decoding, and may be empty.
    for (const bool decode : {false, true})
        checkName(LinkFileName(text, decode), true);
    // safeFileName is given download.dat to fall back on, so its result must not be empty, and a
    // second pass must change nothing.
    const QString name = safeFileName(text, u"download.dat");
    checkName(name, false);
    check(safeFileName(name) == name, "a safe name stays as it is");
    // DecodeFTPArg may yield a control byte only when the text already holds a control character.
    check(!hasControlByte(DecodeFTPArg(text)) || hasControl(text),
          "DecodeFTPArg decodes no escape into a control byte");
    return 0;
}
