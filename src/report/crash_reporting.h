#pragma once

#include <QString>

namespace vantrel::CrashReporting {

// Installs the crash handler with reports going to `folder` (made private first) and the
// program log's end kept beside them. Called first thing at start-up with the default data
// folder, and again once the settings have named the data folder in use.
bool install(const QString& folder);

// "crash/" in a data folder.
QString folderIn(const QString& dataFolder);

}  // namespace vantrel::CrashReporting
