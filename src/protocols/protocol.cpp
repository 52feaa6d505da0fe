/*
 * Holds one table of known schemes and looks entries up in it by protocol number, by name, or by
 * an address's prefix. BTTP is in the table for stored numbers but is never matched from an
 * address.
 */
#include "protocols/protocol.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr ProtocolScheme kProtocols[] = {
    {kHTTP, u"http", 80, true},    {kFTP, u"ftp", 21, true},   {kFILE, u"file", 80, true},
    {kHTTPS, u"https", 443, true}, {kMMS, u"mms", 80, true},   {kRTSP, u"rtsp", 554, true},
    {kMMST, u"mmst", 1755, true},  {kPNM, u"pnm", 7070, true}, {kBTTP, u"bttp", 80, false},
};

}  // namespace

const ProtocolScheme* schemeOfProtocolNumber(int protocol) {
    const auto it = std::find_if(std::begin(kProtocols), std::end(kProtocols),
                                 [&](const ProtocolScheme& p) { return p.protocol == protocol; });
    return it == std::end(kProtocols) ? nullptr : it;
}

const ProtocolScheme* schemeCalled(QStringView name) {
    const auto it = std::find_if(
        std::begin(kProtocols), std::end(kProtocols),
        [&](const ProtocolScheme& p) { return p.name.compare(name, Qt::CaseInsensitive) == 0; });
    return it == std::end(kProtocols) ? nullptr : it;
}

std::optional<int> protocolOfAddress(QStringView address) {
    for (const ProtocolScheme& p : kProtocols) {
        if (p.inAddresses && address.startsWith(p.name, Qt::CaseInsensitive) &&
            address.sliced(p.name.size()).startsWith(u"://"))
            return p.protocol;
    }
    return std::nullopt;
}

QStringView schemeName(int protocol) {
    const ProtocolScheme* p = schemeOfProtocolNumber(protocol);
    // A known number whose scheme is not taken from addresses, such as BTTP, gives an empty view,
    // the same as an unknown number.
    return p && p->inAddresses ? p->name : QStringView();
}

bool isKnownProtocol(int protocol) {
    return schemeOfProtocolNumber(protocol) != nullptr;
}

}  // namespace vantrel
