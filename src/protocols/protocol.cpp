#include "protocols/protocol.h"

#include <algorithm>

namespace vantrel {

namespace {

struct ProtocolScheme {
    int protocol;
    QStringView scheme;  // empty: no address names this protocol
};

constexpr ProtocolScheme kProtocols[] = {
    {kHTTP, u"http"}, {kFTP, u"ftp"},   {kFILE, u"file"}, {kHTTPS, u"https"}, {kMMS, u"mms"},
    {kRTSP, u"rtsp"}, {kMMST, u"mmst"}, {kPNM, u"pnm"},   {kBTTP, {}},
};

const ProtocolScheme* find(int protocol) {
    const auto it = std::find_if(std::begin(kProtocols), std::end(kProtocols),
                                 [&](const ProtocolScheme& p) { return p.protocol == protocol; });
    return it == std::end(kProtocols) ? nullptr : it;
}

}  // namespace

std::optional<int> protocolOfAddress(QStringView address) {
    for (const ProtocolScheme& p : kProtocols) {
        if (!p.scheme.isEmpty() && address.startsWith(p.scheme, Qt::CaseInsensitive) &&
            address.sliced(p.scheme.size()).startsWith(u"://"))
            return p.protocol;
    }
    return std::nullopt;
}

QStringView schemeName(int protocol) {
    const ProtocolScheme* p = find(protocol);
    return p ? p->scheme : QStringView();
}

bool isKnownProtocol(int protocol) {
    return find(protocol) != nullptr;
}

}  // namespace vantrel
