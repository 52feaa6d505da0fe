#pragma once

#include <QStringView>
#include <optional>

namespace vantrel {

// The scheme of an address. The numbers are stored in the download list and the index, so
// they never change; no protocol has the number 6.
enum TProtocol : int {
    kHTTP = 0,
    kFTP = 1,
    kFILE = 2,
    kHTTPS = 3,
    kMMS = 4,
    kRTSP = 5,
    kMMST = 7,
    kPNM = 8,
    kBTTP = 9,
};

// MMS, RTSP, MMST and PNM record a stream rather than fetch a file.
constexpr bool isStreamingProtocol(int protocol) {
    return protocol == kMMS || protocol == kRTSP || protocol == kMMST || protocol == kPNM;
}

// What the program knows of a scheme.
struct ProtocolScheme {
    int protocol;
    QStringView name;  // lower case, as addresses write it
    int defaultPort;   // 80 where the scheme has none
    // Whether an address that names the scheme is taken for its protocol: BTTP is only read
    // back from older lists and their addresses.
    bool inAddresses;
};

// The scheme of a protocol number; nullptr for numbers that are no protocol.
const ProtocolScheme* schemeOfProtocolNumber(int protocol);
// The scheme called `name` (in any case); nullptr for names of no known scheme.
const ProtocolScheme* schemeCalled(QStringView name);

// The protocol of an address that begins with a scheme the program downloads from
// ("http://", "FTP://", ...); nullopt for any other address. BTTP is stored in older lists
// but no address is taken as one.
std::optional<int> protocolOfAddress(QStringView address);

// The scheme in lower case ("http") of a protocol an address can name; empty for BTTP and for
// numbers that are no protocol.
QStringView schemeName(int protocol);

// Whether `protocol` is one of the numbers above, as a stored list may hold it.
bool isKnownProtocol(int protocol);

}  // namespace vantrel
