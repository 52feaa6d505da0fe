#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel {

// The update server's answer: lines of name=value, of which Build (the newest build
// number), Version (its name for the user) and URL (the page that offers it) count.
struct UpdateAnswer {
    bool hasBuild = false;
    int build = 0;  // 0 when the value is not a number
    QString version;
    QString url;

    static UpdateAnswer parse(const QByteArray& body);

    // Whether it announces a build newer than `currentBuild`, with a version and a page.
    bool newerThan(int currentBuild) const;
};

}  // namespace vantrel
