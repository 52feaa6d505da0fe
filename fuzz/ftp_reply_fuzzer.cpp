// Feeds arbitrary bytes to the FTP reply reader, once whole and once in pieces, and to the
// reply parsers. Invariants: the cut changes nothing, replies stay within their bounds, every
// reply has a three-digit code, and parsed ports and sizes are in their ranges.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "protocols/ftp_reply.h"

using vantrel::FtpReply;
using vantrel::FtpReplyReader;
using vantrel::fuzz::check;

namespace {

std::vector<FtpReply> read(const QByteArray& bytes, qsizetype piece, bool* ok) {
    FtpReplyReader reader;
    std::vector<FtpReply> replies;
    *ok = true;
    for (qsizetype at = 0; at < bytes.size() && *ok; at += piece)
        *ok = reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), replies);
    return replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    bool wholeOk = false;
    bool piecesOk = false;
    const std::vector<FtpReply> whole = read(bytes, bytes.size() + 1, &wholeOk);
    const std::vector<FtpReply> pieces = read(bytes, piece, &piecesOk);
    check(wholeOk == piecesOk, "the cut into reads does not change whether the stream is FTP");
    if (wholeOk) {
        check(whole.size() == pieces.size(), "the cut into reads gives the same replies");
        for (size_t i = 0; i < whole.size(); ++i)
            check(whole[i].code == pieces[i].code && whole[i].text == pieces[i].text,
                  "the cut into reads gives the same replies");
    }
    for (const FtpReply& reply : whole) {
        check(reply.code >= 0 && reply.code <= 999, "a code has three digits");
        check(reply.text.size() <= FtpReplyReader::kMaxReply, "a reply is within its bound");
        if (const auto port = vantrel::ParsePasvPort(reply.text)) check(*port > 0, "a port is not 0");
        if (const auto port = vantrel::ParseEpsvPort(reply.text)) check(*port > 0, "a port is not 0");
        if (const auto length = vantrel::ParseSizeReply(reply.text)) check(*length >= 0, "a size is not negative");
        if (const auto length = vantrel::ParseOpeningSize(reply.text)) check(*length >= 0, "a size is not negative");
        vantrel::ParseMdtmReply(reply.text);
        const QByteArray folder = vantrel::ParsePwdReply(reply.text);
        check(folder.isEmpty() || (folder.startsWith('/') && !folder.contains('\r') &&
                                   !folder.contains('\n')),
              "a folder is a whole path on one line");
    }
    // The parsers also take text that is no reply at all.
    vantrel::ParsePasvPort(bytes);
    vantrel::ParseEpsvPort(bytes);
    vantrel::ParseOpeningSize(bytes);
    vantrel::ParsePwdReply(bytes);
    return 0;
}
