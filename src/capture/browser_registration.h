#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel {

// The browsers find the native-messaging host through a manifest named after it: machine-wide
// ones are installed with the program; a user's own (for a program run from elsewhere) are
// written here, in the user's browser profiles, and removed when the integration is off.
// Nothing else of a browser's profile is ever touched.
namespace BrowserRegistration {

inline constexpr char kHostName[] = "com.corvano.vantrel";

enum class Browser { kFirefox, kChromium };

// The manifest that names `hostPath` as the host of our extension in `browser`.
QByteArray hostManifest(Browser browser, const QString& hostPath);

// Brings the user's manifests in line: written for each browser whose profile folder exists
// below `home` when `enabled`, removed otherwise. Returns the problems met (one line each).
QStringList registerForUser(const QString& home, const QString& hostPath, bool enabled);

// Where the user's manifests go, below the home folder.
struct UserManifest {
    Browser browser;
    const char* profile;  // the browser's folder, which must exist
    const char* folder;   // the manifests' folder
};
const QList<UserManifest>& userManifests();

}  // namespace BrowserRegistration

}  // namespace vantrel
