// A browser's request as the native-messaging host reads it, through to the hand-off lines the
// running instance parses: whatever the request holds, the payload carries only the names the
// host writes, each once, no NUL, and an address the program may fetch.

#include <QSet>

#include "capture/browser_request.h"
#include "fuzz_check.h"
#include "shell/hand_off_lines.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BrowserRequest::CatchSettings settings;
    settings.filter = FileTypeFilter(false, {}, QStringLiteral("HTM"));
    const BrowserRequest::Decision decision = BrowserRequest::decide(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), settings);
    if (decision.kind != BrowserRequest::Decision::Kind::kHandOff) return 0;
    fuzz::check(!decision.payload.contains(QChar(0)), "no NUL in a payload");
    static const QSet<QString> allowed{"URL",    "Comment",       "Referer",  "Opera", "Mode",
                                       "Cookie", "CustomHeaders", "FileName", "Size"};
    QSet<QString> seen;
    const HandOffLines lines(decision.payload);
    for (const QString& line : lines.lines()) {
        const QString name = line.section(u'=', 0, 0);
        fuzz::check(allowed.contains(name), "only the host's own names");
        fuzz::check(!seen.contains(name), "each name once");
        seen.insert(name);
    }
    const QString address = lines.value(u"URL");
    fuzz::check(BrowserRequest::isHandOverAddress(address) ||
                    address.startsWith(
                        QStringLiteral("vantrel://{7D7F50E2-69AE-49EF-91FE-164734FA26A8}/;")),
                "an address the program may fetch");
    return 0;
}
