#pragma once

#include <QByteArray>
#include <QString>

#include "organise/site_address.h"

namespace vantrel {

// One row of the site table: what applies to every download from a matching address.
struct TSiteRecord {
    // savetype
    static constexpr int kDefaultSettings = 0;
    static constexpr int kOwnFolder = 1;
    static constexpr int kCategorySettings = 2;

    int id = 0;        // 0 until stored
    QString protocol;  // "ftp://"; empty matches any scheme
    QString domain;
    QString hostpath;  // host and optional path: a pattern
    // The connection limit: positive = on; negative = the same number kept while it is off.
    int threads = -5;
    QString username;
    QString password;  // kept in the secret store, never in the table
    int savetype = kDefaultSettings;
    int categoryid = 0;
    QString folder;  // ends with "/"
    QString description;
    QByteArray logo;  // PNG; empty when none

    // What the "Site" column shows.
    QString site() const { return protocol + hostpath; }
    // Takes the site text as the properties dialog stores it: split into scheme, host and
    // path, and host.
    void setSite(const QString& text) {
        const SiteAddress parts = SiteAddress::split(text);
        protocol = parts.scheme;
        hostpath = parts.hostPath;
        domain = parts.host;
    }
    bool limited() const { return threads > 0; }
};

}  // namespace vantrel
