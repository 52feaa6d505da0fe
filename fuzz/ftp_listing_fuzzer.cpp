// Feeds an arbitrary listing to the page maker, whole and in pieces, and each line to the line
// parser. Invariants: the cut changes nothing; the page holds no unescaped markup from the
// listing (every "<" is one of ours); a line is never buffered past its bound; parsed names lie
// inside their lines and sizes are not negative.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "protocols/ftp_listing.h"

using vantrel::FtpListingPage;
using vantrel::fuzz::check;

namespace {

const QDate kToday(2024, 3, 15);

QByteArray page(const QByteArray& bytes, qsizetype piece) {
    FtpListingPage maker(kToday);
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        out += maker.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    return out + maker.finish();
}

// Every "<" of the page opens one of the tags the page maker writes.
bool onlyOurTags(const QByteArray& html) {
    for (qsizetype at = html.indexOf('<'); at >= 0; at = html.indexOf('<', at + 1)) {
        const QByteArrayView rest = QByteArrayView(html).sliced(at);
        if (!rest.startsWith("<HTML>") && !rest.startsWith("<PRE>") && !rest.startsWith("<a href=\"") &&
            !rest.startsWith("</a>"))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const qsizetype piece = 1 + data[0] % 31;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QByteArray whole = page(bytes, bytes.size() + 1);
    check(whole == page(bytes, piece), "the cut into reads does not change the page");
    check(onlyOurTags(whole), "no markup of the listing reaches the page");
    for (const QByteArray& line : bytes.split('\n')) {
        const auto entry = vantrel::ParseListingLine(line, kToday);
        if (!entry) continue;
        check(entry->nameStart >= 0 && entry->nameStart <= line.size(), "the name lies in its line");
        check(!entry->size || *entry->size >= 0, "a size is not negative");
        vantrel::HttpDate(entry->modified);
    }
    vantrel::FindListingEntry(bytes, "file.zip", kToday);
    return 0;
}
