#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "capture/file_type_filter.h"

namespace vantrel {

// The browser extension's messages to the program, as the native-messaging host reads them:
// each a frame of a 32-bit length in the machine's byte order and that many bytes of UTF-8
// JSON. The host turns a request into a hand-off payload for the running instance (see
// HandOffReceiver) and answers with a frame of its own.
//
// The extension runs in a browser that shows pages from anywhere, so nothing in a request is
// trusted: only http, https and ftp addresses pass, line breaks and NUL bytes are taken out
// of every value (a line break in a link's text would add payload lines), and the payload
// holds only the names the host itself writes.
namespace BrowserRequest {

constexpr quint32 kMaxFrameBytes = 16 * 1024 * 1024;
constexpr int kHeaderBytes = 4;

// The extension's identities: Firefox's add-on id and Chromium's extension id (fixed by the
// public key in the extension's manifest).
inline constexpr char kFirefoxId[] = "browser@vantrel.corvano";
inline constexpr char kChromiumId[] = "dmbmdddmpdnkkdempggcfdklbcinblgb";

// Whether the browser started the host for our extension: Chromium passes the caller's
// origin ("chrome-extension://<id>/") first, Firefox the manifest's path and then the id.
bool isOurCaller(const QStringList& arguments);

// The length of the frame whose header starts `header` (kHeaderBytes bytes); 0 when the length
// is 0 or above kMaxFrameBytes, which ends the exchange before anything is allocated.
quint32 frameLength(QByteArrayView header);
QByteArray encodeFrame(const QJsonObject& message);

// What the program's settings say about catching (read by the host for each request, so a
// change in the options applies at once).
struct CatchSettings {
    bool showMenu = true;        // IECntxMenuCatch
    bool catchDownloads = true;  // IEUrlCatch
    bool monitorClicks = true;   // IntegrationTemporaryOff: false catches only Ctrl+Alt clicks
    bool openCancelled = true;   // OpenCancelledLinks
    FileTypeFilter filter{true, {}, {}};
    QStringList neverCatchSites;  // host names (and their subdomains)
    qint64 minimumSize = 0;       // bytes; smaller downloads stay with the browser
};

// What the host does with one request.
struct Decision {
    enum class Kind {
        kReply,    // answer `reply` at once
        kHandOff,  // send `payload` (of `handOffKind`), then answer `reply`
        kRefuse,   // answer an error: `reply` says why
    };
    Kind kind = Kind::kRefuse;
    int handOffKind = 0;
    QString payload;
    // A download: first ask whether the clipboard monitor took this address already.
    QString checkClipboardFirst;
    QJsonObject reply;
};

// Decides on a parsed request. `json` is the frame's text.
Decision decide(QByteArrayView json, const CatchSettings& settings);

// A value as it may stand in a payload line: without CR, LF and NUL.
QString payloadValue(const QString& value);
// An address the host hands over: http, https or ftp (any case), nothing else.
bool isHandOverAddress(const QString& address);

}  // namespace BrowserRequest

}  // namespace vantrel
