#pragma once

#include <QString>

namespace vantrel {

// What an extended add command supplies for a link beyond its address.
struct TProjectData {
    QString Path;          // full target path
    qint64 Size = -1;      // expected length, -1 unknown
    double FileDate = -1;  // file date-time, -1 none
    QString Cookie;
    QString CustomHeaders;  // Base64
    QString UserName;
    QString Password;
};

// A link waiting to be added: address, link text and the page it was found on.
struct PendingLink {
    QString address;
    QString comment;
    QString referer;
    // Handed over by the Opera integration, which has shown the file's information already.
    bool fromOpera = false;

    bool operator==(const PendingLink&) const = default;
};

// What to do with a link whose address is in the history already.
enum class HistoryAnswer {
    kAdd,        // add it again
    kDrop,       // do not add it
    kKeepAside,  // keep it as a pending project, to be added later
};

}  // namespace vantrel
