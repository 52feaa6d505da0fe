#pragma once

#include <QString>

namespace vantrel {

class THTTPClient;
struct TDataRec;

// Gives a connection the proxy, time-out and range settings that belong to the scheme of
// its address.
void ConfigureConnection(THTTPClient& worker, const TDataRec& settings);

// The referer computed from an address: its folder, up to and including the last "/".
QString FolderReferer(const QString& address);

}  // namespace vantrel
