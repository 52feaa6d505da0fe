#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vantrel {

// The video and download-mirror services whose pages post-processing knows, recognised by
// the host of an address. The numbers are the services' own (0 none).
struct VideoService {
    int number = 0;
    QString identifier;  // of the video, from the address (or the page)
    QString namePrefix;  // of the file name a video without a name gets; may be empty
};

enum VideoServiceNumber : int {
    kNoService = 0,
    kYouTube = 1,
    kGoogleVideo = 2,
    kMailRu = 3,
    kMySpace = 4,
    kRutube = 5,
    kMetacafe = 6,
    kNevercenter = 7,
};

// The service of `address`; its identifier is read from the address's query, or from
// `pageText` where the service names one there.
VideoService videoServiceOf(const QString& address, QStringView pageText = {});

// A download-mirror service whose pages are examined whatever their type says.
bool isMirrorService(const QString& address);

// The value of the parameter `name` (lower case) in "a=1&b=2" ("&amp;" counts as "&"); the
// first match wins; nullopt when absent.
std::optional<QString> parameterValue(QStringView parameters, QStringView name);

}  // namespace vantrel
