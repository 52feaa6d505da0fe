#pragma once

#include <QStringView>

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

}  // namespace vantrel
