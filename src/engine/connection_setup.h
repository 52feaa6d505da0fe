#pragma once

#include <QString>
#include <optional>

namespace vantrel {

class TDClass;
class THTTPClient;
struct TDataRec;

// Points `worker` at the job's current address with the job's login, cookie, referer and
// custom headers, configured by the settings. False, with the reason in the job's
// ErrorText, when the address is not one the worker can use. The range is the caller's.
// Gives a connection the proxy, time-out and range settings that belong to the scheme of its
// address (set the address first).
void ConfigureConnection(THTTPClient& worker, const TDataRec& settings);

bool PrepareJobConnection(THTTPClient& worker, TDClass& job, const TDataRec& settings);

bool IsRedirectStatus(int status);
// Where the redirect answer of `worker` leads: nullopt without a usable "Location:".
std::optional<QString> RedirectTargetOf(const THTTPClient& worker);

// The job's error text for an answer that ended a download.
QString HttpFailureText(const TDClass& job, int status);

}  // namespace vantrel
