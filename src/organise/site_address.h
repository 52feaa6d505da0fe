#pragma once

#include <QString>

namespace vantrel {

// An address as the site manager compares it: blanks written "%20", "#" written "%23",
// lower case, and cut into the scheme part up to and including the first "//" ("ftp://"),
// the rest (host and path), and the host (without a login before an "@").
struct SiteAddress {
    QString scheme;    // empty when the text has no "//"
    QString hostPath;
    QString host;

    static SiteAddress split(const QString& address);
};

namespace SiteMatching {

// Whether a site for `domain` serves `host`: the whole host, or a tail of it after a ".".
// A site for example.com serves www.example.com, not badexample.com.
bool domainServesHost(const QString& domain, const QString& host);

// The site pattern of `hostpath` against the host and path of an address: "*" alone matches
// everything; otherwise "*" stands for any run of characters, a leading "^" ties the pattern
// to the start of the text and a trailing "$" to its end, and without them the pattern may
// match anywhere in the text.
bool patternMatches(const QString& pattern, const QString& text);

}  // namespace SiteMatching

}  // namespace vantrel
